#pragma once

// Rest: cycles without presses until motor, door and buttons rest.

#include "exploration.hpp"

namespace verify {

// The longest way to rest over the reached states, in the report; a state that does not
// come to rest within the longest chain is noted as a failure.
void rest(exploration& x, report& result);

// The longest chain of cycles followed, and the figure that stands for "no end in sight".
constexpr int longest_chain = 250;
constexpr std::uint8_t endless = 250;

}  // namespace verify
