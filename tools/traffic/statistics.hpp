#pragma once

// The report of traffic analysis on a run's passengers, as a table or as JSON: the
// figures of figures.hpp, each landing button's longest wait beside its proven bound, and
// floors travelled and door openings per passenger served; and the proven bounds read.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "figures.hpp"
#include "passengers.hpp"

namespace traffic {

// Reads the buttons' worst waits from elevator-verify --json output; throws
// std::invalid_argument naming what is missing.
bounds read_bounds(const std::string& json);

// Why the proof of elevator-verify --json has no bounds, "the proof fails \"CHECK\"" for
// the first check it fails, or nothing when they all hold.
std::string unproven_reason(const std::string& json);

std::string table(const outcome& o, const bounds& b, const figures_asked& asked);
std::string json(const outcome& o, const bounds& b, const figures_asked& asked);

}  // namespace traffic
