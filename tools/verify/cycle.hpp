#pragma once

// One cycle of the program's controller, following the rules in force, and its cabin from
// a state, with every check the proof makes on the way.

#include <string>

#include "control/controller_package.hpp"
#include "findings.hpp"

namespace verify {

// One cycle without presses from `before`: the controller step and the cabin step. True
// with the state after and the rule the controller chose, or false with what failed.
// Among the checks: the rule table's description picks the rule the controller chooses.
bool run_cycle(controller_step step, const state& before, state& after, cycle_failure& failed,
               controller_package::rule& chosen);

}  // namespace verify
