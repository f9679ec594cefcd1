#pragma once

#include <cstdint>

namespace motor_package {

// WINDING raises the cabin, UNWINDING lowers it, one floor per cycle.
enum class motor_type : std::uint8_t { WINDING, UNWINDING, STOPPED };
// Its first and last values: a value outside them is no value of the type.
constexpr motor_type first_motor = motor_type::WINDING;
constexpr motor_type last_motor = motor_type::STOPPED;

}  // namespace motor_package
