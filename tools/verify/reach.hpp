#pragma once

// Reach: every state from the initial one, a round per cycle.

#include <cstdint>
#include <string>

#include "exploration.hpp"

namespace verify {

// Reaches every state, keeping the round in which each was reached and the successor of
// each; gives the number of states whose cycle failed a check in the last round run.
std::uint64_t reach(exploration& x);

std::uint64_t count_states(const exploration& x);

// Why the cycle from a state failed its checks, as the report says it.
cycle_failure failure_of(controller_step step, state_number t);

}  // namespace verify
