#pragma once

// Helpers for in-process tests of code that reads standard input and writes standard
// output through the console.

#include <optional>
#include <string>
#include <string_view>

#include "console/console.hpp"

namespace fixture {

// The value types and their literals, as the tests of the model name them.
namespace values {
using direction_package::direction_type;
using door_package::door_type;
using motor_package::motor_type;
using enum direction_type;
using enum door_type;
using enum motor_type;
}  // namespace values

enum class input_source { file, pipe };

// Makes standard input the given bytes, from a regular file or a pipe, and opens the
// console afresh (its column, push-back and input kind).
void set_input(std::string_view bytes, input_source source = input_source::file);

// What a piece of work wrote to standard output, and the error it raised, if any.
struct outcome {
  std::string output;
  std::optional<console::error> failure;

  [[nodiscard]] std::string message() const { return failure ? failure->message.data() : ""; }
  [[nodiscard]] bool failed_with(console::error_kind kind) const {
    return failure && failure->kind == kind;
  }
};

// Standard output goes to a fresh temporary file while the work runs.
void begin_capture();
std::string end_capture();

template <typename Work>
outcome run(Work work) {
  outcome result;
  begin_capture();
  try {
    work();
  } catch (const console::error& failure) {
    result.failure = failure;
  }
  result.output = end_capture();
  return result;
}

// Sets the elevator state in one call; the buttons are given as lists of pressed floors.
struct state {
  std::int32_t floor = 0;
  direction_package::direction_type direction = direction_package::direction_type::UP;
  motor_package::motor_type motor = motor_package::motor_type::STOPPED;
  door_package::door_type door = door_package::door_type::OPEN;
  std::string floor_buttons;  // digits of the pressed buttons, such as "25"
  std::string up_buttons;
  std::string down_buttons;
};
void set_state(const state& wanted);
state current_state();
bool operator==(const state& a, const state& b);
std::string describe(const state& s);

}  // namespace fixture
