#pragma once

#include <cstdint>

namespace direction_package {

// The way the cabin travels or, while the motor is stopped, the way it serves next.
enum class direction_type : std::uint8_t { UP, DOWN };

}  // namespace direction_package
