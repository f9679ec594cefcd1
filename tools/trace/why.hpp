#pragma once

// Why each controller step did what it did: the rule the rule table's description picks
// from the state the step began with, the conditions that held with the requests behind
// them, and for each row above it in its table the first condition that failed.

#include <string>

#include "run.hpp"

namespace trace {

// A line per controller step, "cycle N: NAME: ...". The run must have been read with
// keep_steps.
std::string why(const run& r);

// The line of one step.
std::string why_line(const step& s);

}  // namespace trace
