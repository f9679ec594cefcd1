#pragma once

// Run-time checks shared by every module. A failed check ends the program with the
// failed-check error, whose message names the file and line of the call that failed:
// the default arguments carry the caller's place.

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>

#include "model/direction_package.hpp"
#include "model/door_package.hpp"
#include "model/motor_package.hpp"

namespace check {

// Raises the failed-check error "<file>:<line> <phrase>" with the bare file name.
[[noreturn]] void fail(const char* phrase, const char* file, int line);

// a + b, or the failed-check error when the sum leaves T's range.
template <std::integral T>
T add(T a, T b, const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
  T sum{};
  if (__builtin_add_overflow(a, b, &sum)) fail("overflow check failed", file, line);
  return sum;
}

// a - b, or the failed-check error when the difference leaves T's range.
template <std::integral T>
T subtract(T a, T b, const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
  T difference{};
  if (__builtin_sub_overflow(a, b, &difference)) fail("overflow check failed", file, line);
  return difference;
}

// Booleans indexed First to Last; at() tests the index against that range.
template <std::int32_t First, std::int32_t Last>
struct bool_array {
  static_assert(First <= Last);
  static constexpr std::int32_t first = First;
  static constexpr std::int32_t last = Last;

  std::array<bool, static_cast<std::size_t>(Last - First + 1)> elements{};

  bool& at(std::int32_t index, const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
    if (index < First || index > Last) fail("index check failed", file, line);
    return elements[static_cast<std::size_t>(index - First)];
  }
  [[nodiscard]] bool at(std::int32_t index, const char* file = __builtin_FILE(),
                        int line = __builtin_LINE()) const {
    if (index < First || index > Last) fail("index check failed", file, line);
    return elements[static_cast<std::size_t>(index - First)];
  }
};

// The value itself, or the failed-check error "invalid data" when it is none of its
// type's values (only a corrupted store can make it so).
direction_package::direction_type valid(direction_package::direction_type value,
                                        const char* file = __builtin_FILE(),
                                        int line = __builtin_LINE());
motor_package::motor_type valid(motor_package::motor_type value,
                                const char* file = __builtin_FILE(), int line = __builtin_LINE());
door_package::door_type valid(door_package::door_type value, const char* file = __builtin_FILE(),
                              int line = __builtin_LINE());

}  // namespace check
