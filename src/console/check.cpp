#include "console/check.hpp"

#include <cstdio>
#include <cstring>

#include "console/console.hpp"

namespace check {

namespace {

// The enumerations are valued from 0, so a value is valid when it is at most the last.
template <typename Enum>
Enum valid_up_to(Enum value, Enum last, const char* file, int line) {
  if (static_cast<unsigned>(value) > static_cast<unsigned>(last)) fail("invalid data", file, line);
  return value;
}

}  // namespace

void fail(const char* phrase, const char* file, int line) {
  const char* slash = std::strrchr(file, '/');
  const char* bare_name = slash == nullptr ? file : slash + 1;
  console::error failure{console::error_kind::failed_check, {}};
  // snprintf cuts the message at the buffer's size, 200 characters and the terminator.
  std::snprintf(failure.message.data(), failure.message.size(), "%s:%d %s", bare_name, line,
                phrase);
  console::raise(failure);
}

direction_package::direction_type valid(direction_package::direction_type value, const char* file,
                                        int line) {
  return valid_up_to(value, direction_package::direction_type::DOWN, file, line);
}

motor_package::motor_type valid(motor_package::motor_type value, const char* file, int line) {
  return valid_up_to(value, motor_package::motor_type::STOPPED, file, line);
}

door_package::door_type valid(door_package::door_type value, const char* file, int line) {
  return valid_up_to(value, door_package::door_type::CLOSED, file, line);
}

}  // namespace check
