#pragma once

// Rest: cycles without presses until motor, door and buttons rest.

#include "exploration.hpp"

namespace verify {

// The longest way to rest over the reached states, in the report; a state that does not
// come to rest within the longest chain is noted as a failure.
void rest(exploration& x, report& result);

}  // namespace verify
