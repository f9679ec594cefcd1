#pragma once

#include <cstdint>

namespace door_package {

// HALF is the position the door passes between OPEN and CLOSED, either way.
enum class door_type : std::uint8_t { OPEN, HALF, CLOSED };

}  // namespace door_package
