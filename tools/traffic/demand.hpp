#pragma once

// Demand that changes over the day: a file of periods, one a line,
//
//   # comments and blank lines are ignored
//   CYCLES RATE PROFILE
//
// each period CYCLES long (1 or more), its passengers arriving at RATE a 100 cycles as the
// PROFILE has them (up-peak, down-peak, interfloor, mixed, or lunch[:IN:OUT:BETWEEN]).

#include <string>
#include <string_view>
#include <vector>

#include "passengers.hpp"
#include "text_lines.hpp"

namespace traffic {

// A demand file that is not one: "FILE:LINE:COLUMN: what was expected".
using demand_error = text_lines::error;

// The periods of the text, read as the file of that name; throws demand_error.
std::vector<period> read_demand(std::string_view file_name, std::string_view text);

// A profile as --profile and a demand file name it: its kind, and lunch's split when it is
// given; the answer is empty, or says why the name is not a profile.
std::string profile_of(std::string_view given, profile& kind, lunch_split& split);

}  // namespace traffic
