#pragma once

// Reading a run from what the elevator program wrote: a text whole, or a descriptor in
// large blocks to its end, in one pass.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "run.hpp"

namespace trace {

// Thrown when the text is not a run's output: the line where reading stopped.
struct rejection {
  std::size_t line;
  std::string what;
};

// Thrown when the text is a run's output but not of the rules read by: in a cycle the
// controller announced a line (empty for none) where their row picks another event.
struct other_rules {
  std::size_t line;
  std::int64_t cycle;
  std::string announced;
  rule_table::row picked;
};

// What the run announced against what the row picks, in words: "in cycle 2 the run
// announced \"...\", where the row reopen_going_up fires doorhalf2open_up, \"...\"".
std::string said(const other_rules& found);

// Thrown when the input cannot be read: the system's error number.
struct read_failure {
  int error_number;
};

// Reads a run from the text that the program wrote; throws rejection otherwise.
run read_run(std::string_view text, const reading& what = {});

// The same, reading the descriptor in large blocks to its end; throws read_failure when
// a read fails.
run read_run(int descriptor, const reading& what = {});

// Follows a run while the program writes it: fed each new piece of the output, it reads
// every cycle once, when its " Continue? " has come, so that a run read piece by piece
// costs what it costs read whole. What came after the last question is read again with
// each piece, as far as it goes.
class follower {
 public:
  explicit follower(const reading& what = {});
  ~follower();
  follower(const follower&) = delete;
  follower& operator=(const follower&) = delete;

  // Throws rejection when the output is not a run's.
  void feed(std::string_view piece);
  // The run as if the output ended here; it holds until the next feed or now.
  const run& now();

 private:
  struct state;
  std::unique_ptr<state> state_;
};

// At most `limit` bytes of the text, with "..." when it was longer, and its control
// bytes written as \xNN so that a quoted line cannot act on a terminal.
std::string quoted(std::string_view text, std::size_t limit = 80);

}  // namespace trace
