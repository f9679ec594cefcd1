#pragma once

// Curves over the arrival rate: every rate run with several seeds, the runs spread over
// worker processes, and per rate the mean over the seeds of each figure with its 95%
// confidence interval, as a table, a CSV of every run and an SVG drawing.

#include <cstdint>
#include <string>
#include <vector>

#include "passengers.hpp"
#include "statistics.hpp"

namespace traffic {

struct curve_plan {
  profile kind = profile::up_peak;
  lunch_split split;  // of the lunch profile
  std::vector<double> rates;
  std::vector<std::string> rate_texts;  // as given, for the output
  bool rates_as_shares = false;         // "12%": of asked.population in five minutes
  int seeds = 5;
  std::uint64_t first_seed = 1;
  std::int64_t passengers = 100;  // a run, or 0 with cycles
  std::int64_t cycles = 0;
  int jobs = 1;
  figures_asked asked;
  std::string rules{};  // the rules file followed; empty for the program's own
};

// One run of a rate and a seed.
struct curve_run {
  std::size_t rate = 0;  // its place in the plan's rates
  std::uint64_t seed = 0;
  run_figures figures;
};

// Every rate with every seed, in the plan's order whatever the jobs: the same runs give
// the same figures in any process. Throws std::runtime_error when a worker fails.
std::vector<curve_run> run_curves(const curve_plan& plan);

// A figure's mean over the seeds and the half width of its 95% confidence interval
// (Student's t over the seeds; 0 with one seed).
struct estimate {
  double mean = 0;
  double half_width = 0;
  std::size_t count = 0;  // the values: none, and the figure is none
};
estimate estimate_of(const std::vector<double>& values);

// An estimate as the tables and drawings say it: "12.3 ± 0.9"; "12.3 (one seed)" where one
// value leaves the interval undefined; "none" without a value.
std::string estimate_text(const estimate& e);

// The worst proven wait of any landing button, drawn as a line.
std::string curves_table(const curve_plan& plan, const std::vector<curve_run>& runs);
std::string curves_csv(const curve_plan& plan, const std::vector<curve_run>& runs);
std::string curves_svg(const curve_plan& plan, const std::vector<curve_run>& runs,
                       std::int64_t proven_bound);

// Two controllers on the same passengers: the runs of one rate, seed by seed, through each,
// side by side with their difference (the second's less the first's, paired by seed) and
// its 95% interval, and each controller's worst proven landing wait under its column.
struct compared {
  std::string name;  // the rules file
  std::vector<curve_run> runs;
  std::int64_t proven_bound = 0;  // or waits_for_ever, or unproven
  std::string unproven;           // why, when it is unproven
};
std::string comparison_table(const curve_plan& plan, const compared& first, const compared& second);
// Over several rates: a comparison's table for each rate; the CSV of the pairs, a row a
// controller, rate and seed; and the picture of both controllers' curves and their
// difference in the waiting's mean.
std::string comparison_tables(const curve_plan& plan, const compared& first,
                              const compared& second);
std::string comparison_csv(const curve_plan& plan, const compared& first, const compared& second);
std::string comparison_svg(const curve_plan& plan, const compared& first, const compared& second);

}  // namespace traffic
