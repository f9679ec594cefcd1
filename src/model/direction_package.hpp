#pragma once

#include <cstdint>

namespace direction_package {

// The way the cabin travels or, while the motor is stopped, the way it serves next.
enum class direction_type : std::uint8_t { UP, DOWN };
// Its first and last values: a value outside them is no value of the type.
constexpr direction_type first_direction = direction_type::UP;
constexpr direction_type last_direction = direction_type::DOWN;

}  // namespace direction_package
