#pragma once

#include <cstdint>

namespace motor_package {

// WINDING raises the cabin, UNWINDING lowers it, one floor per cycle.
enum class motor_type : std::uint8_t { WINDING, UNWINDING, STOPPED };

}  // namespace motor_package
