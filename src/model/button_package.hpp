#pragma once

#include "check/check.hpp"
#include "model/floor_package.hpp"

namespace button_package {

// Element i is true while the button of floor i is pressed.

// The floor buttons inside the cabin, one for every floor.
using floor_buttons_array_type = check::bool_array<0, floor_package::top_floor>;
// The up buttons on the landings; the top floor has none.
using up_buttons_array_type = check::bool_array<0, floor_package::top_floor - 1>;
// The down buttons on the landings; floor 0 has none.
using down_buttons_array_type = check::bool_array<1, floor_package::top_floor>;

}  // namespace button_package
