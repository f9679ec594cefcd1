#pragma once

// A run's waiting times drawn: how many waited so long, bin by bin, and the share of the
// passengers who had boarded by then.

#include <string>

#include "figures.hpp"
#include "passengers.hpp"

namespace traffic {

// The SVG of the counted passengers' waits; with a cycle's length in seconds, in seconds,
// with the share that waited over 60 s. `rules` names the rules followed (empty for the
// program's own), and `made` what else made the run ("rate 10, seed 1"), said under the
// title with the car and the warm-up.
std::string waits_svg(const outcome& o, const figures_asked& asked, const std::string& rules,
                      const std::string& made = "");

}  // namespace traffic
