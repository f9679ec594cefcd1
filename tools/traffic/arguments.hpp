#pragma once

// elevator-traffic's command line: what it asks for, read and checked.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "curves.hpp"
#include "figures.hpp"
#include "passengers.hpp"

namespace traffic {

// What the command line asks for.
struct arguments {
  std::optional<traffic::profile> profile;
  std::string profile_name = "up-peak";
  double rate = 10;
  std::string rate_text = "10";
  std::int64_t passengers = 0;
  std::int64_t cycles = 0;
  std::uint64_t seed = 1;
  std::vector<traffic::passenger> by_hand_passengers;
  traffic::figures_asked asked;
  std::optional<std::string> bounds_path;
  std::optional<std::string> session_path;
  std::optional<std::string> run_path;
  std::optional<std::string> rules_path;
  std::optional<std::string> compared_path;  // a second --rules: the two compared
  std::optional<std::string> csv_path;
  std::optional<std::string> svg_path;
  std::optional<std::string> demand_path;      // the periods of a day's demand
  std::optional<std::string> series_path;      // the run's figures window by window
  std::optional<std::string> series_svg_path;  // and drawn
  // --rate or --rates as a share of the population in five minutes ("12%"): the percents.
  std::vector<double> rate_percents;
  traffic::curve_plan curves;
  bool with_rates = false;
  bool given_rate = false;
  bool as_json = false;
};

// The arguments, or the tool fails with a usage error (status 2).
arguments arguments_of(int argc, char** argv);

}  // namespace traffic
