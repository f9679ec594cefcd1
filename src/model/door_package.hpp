#pragma once

#include <cstdint>

namespace door_package {

// HALF is the position the door passes between OPEN and CLOSED, either way.
enum class door_type : std::uint8_t { OPEN, HALF, CLOSED };
// Its first and last values: a value outside them is no value of the type.
constexpr door_type first_door = door_type::OPEN;
constexpr door_type last_door = door_type::CLOSED;

}  // namespace door_package
