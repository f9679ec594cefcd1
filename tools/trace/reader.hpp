#pragma once

// Reading a run from what the elevator program wrote: a text whole, or a descriptor in
// large blocks to its end, in one pass.

#include <cstddef>
#include <string>
#include <string_view>

#include "run.hpp"

namespace trace {

// Thrown when the text is not a run's output: the line where reading stopped.
struct rejection {
  std::size_t line;
  std::string what;
};

// Thrown when the input cannot be read: the system's error number.
struct read_failure {
  int error_number;
};

// Reads a run from the text that the program wrote; throws rejection otherwise.
run read_run(std::string_view text, const reading& what = {});

// The same, reading the descriptor in large blocks to its end; throws read_failure when
// a read fails.
run read_run(int descriptor, const reading& what = {});

// At most `limit` bytes of the text, with "..." when it was longer, and its control
// bytes written as \xNN so that a quoted line cannot act on a terminal.
std::string quoted(std::string_view text, std::size_t limit = 80);

}  // namespace trace
