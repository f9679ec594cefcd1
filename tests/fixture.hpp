#pragma once

// Helpers for in-process tests of code that reads standard input and writes standard
// output through the console.

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "console/console.hpp"
#include "model/snapshot.hpp"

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

// The elevator's state as the tests write it: the pressed buttons of each kind as the
// digits of their floors, such as "25", and the controller's flag.
snapshot::state at(std::int32_t floor, direction_package::direction_type direction,
                   motor_package::motor_type motor, door_package::door_type door,
                   std::string_view floor_buttons = "", std::string_view up_buttons = "",
                   std::string_view down_buttons = "", bool door_closing = false);
std::string describe(const snapshot::state& s);

}  // namespace fixture

namespace snapshot {
// How the tests print a state whose comparison failed.
void PrintTo(const state& s, std::ostream* out);
}  // namespace snapshot
