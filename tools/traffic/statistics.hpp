#pragma once

// The figures of traffic analysis on a run's passengers: waiting, transit and time to
// destination; each landing button's longest wait beside its proven bound; the presses
// that broke the restriction the bound is proven under; floors travelled and door
// openings per passenger served.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "passengers.hpp"

namespace traffic {

// The proven worst wait of each button, by its name ("up 3"), as elevator-verify --json
// gives them; a button without a figure is missing.
using bounds = std::map<std::string, std::int64_t>;

// Reads the buttons' worst waits from elevator-verify --json output; throws
// std::invalid_argument naming what is missing.
bounds read_bounds(const std::string& json);

struct figures_asked {
  std::string profile;                 // as given, or "by hand"
  std::vector<std::int64_t> over{30};  // the thresholds of the shares of long waits
  std::int64_t warm_up = 0;            // the first cycles, whose arrivals and presses
                                       // are not counted
  double cycle_seconds = 0;            // a cycle's length in seconds; 0: figures in cycles
  std::int64_t population = 0;         // of the building, for the handling capacity; 0: none
};

// The cycles of five minutes at the cycle's length, at least one.
std::int64_t five_minutes(double cycle_seconds);

std::string table(const outcome& o, const bounds& b, const figures_asked& asked);
std::string json(const outcome& o, const bounds& b, const figures_asked& asked);

}  // namespace traffic
