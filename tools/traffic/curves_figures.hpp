#pragma once

// What the curves' tables and drawings share: a rate's figures over its seeds, and the
// unit their times are in.

#include <cstddef>
#include <string>
#include <vector>

#include "curves.hpp"

namespace traffic {

// The figures of one rate over its seeds.
struct rate_figures {
  estimate served, waiting_mean, waiting_p95, waiting_max, transit_mean, destination_mean,
      destination_p95, destination_max;
};

// The figures of the rate, its times in cycles, or in seconds of `unit` a cycle.
rate_figures of_rate(const std::vector<curve_run>& runs, std::size_t rate, double unit = 1);

// The seconds of a cycle, or 1 when the times are in cycles; and their name.
double unit_of(const curve_plan& plan);
std::string unit_name(const curve_plan& plan);

// What the runs were: the passengers or cycles of a run, the seeds, the car.
std::string runs_made(const curve_plan& plan);

}  // namespace traffic
