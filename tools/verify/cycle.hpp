#pragma once

// One cycle of the program's own controller and cabin from a state, with every check
// the proof makes on the way.

#include <string>

#include "explorer.hpp"

namespace verify {

// One cycle without presses from `before`: the controller step and the cabin step. True
// with the state after, or false with what failed.
bool run_cycle(controller_step step, const state& before, state& after, std::string& what);

}  // namespace verify
