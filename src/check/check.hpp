#pragma once

// Run-time checks shared by every module, the console's among them. A failed check ends the program
// with the failed-check error, whose message names the file and line of the call that failed: the
// default arguments carry the caller's place.

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>

namespace check {

// Raises the failed-check error "<file>:<line> <phrase>" with the bare file name.
[[noreturn]] void fail(const char* phrase, const char* file, int line);

// Raises the failed-check error with the message as it stands, for a fault that lies in
// what the program was given (a rules file), not at a line of its own.
[[noreturn]] void fail_as(const char* message);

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

// The value itself, or the failed-check error "invalid data" when it lies outside its
// type's values, first to last (only a corrupted store can put it there).
template <typename Enum>
Enum valid(Enum value, Enum first, Enum last, const char* file = __builtin_FILE(),
           int line = __builtin_LINE()) {
  if (value < first || value > last) fail("invalid data", file, line);
  return value;
}

}  // namespace check
