/*
 * Tests that direction, motor and door values lie within their type's first and last enumerators,
 * and raises the console's failed-check error when they do not. The three overloads share one
 * template and pass on the file and line they were given, so the message names their caller's
 * place.
 */
#include "console/check.hpp"

#include "console/console.hpp"

namespace check {

namespace {

// Both ends count as valid. The test compares by order, so first and last must be the lowest and
// highest enumerators.
template <typename Enum>
Enum valid_between(Enum value, Enum first, Enum last, const char* file, int line) {
  if (value < first || value > last) fail("invalid data", file, line);
  return value;
}

}  // namespace

void fail(const char* phrase, const char* file, int line) {
  console::raise_at(console::error_kind::failed_check, phrase, file, line);
}

direction_package::direction_type valid(direction_package::direction_type value, const char* file,
                                        int line) {
  return valid_between(value, direction_package::first_direction, direction_package::last_direction,
                       file, line);
}

motor_package::motor_type valid(motor_package::motor_type value, const char* file, int line) {
  return valid_between(value, motor_package::first_motor, motor_package::last_motor, file, line);
}

door_package::door_type valid(door_package::door_type value, const char* file, int line) {
  return valid_between(value, door_package::first_door, door_package::last_door, file, line);
}

}  // namespace check
