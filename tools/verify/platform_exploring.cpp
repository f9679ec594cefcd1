// The console as the explorer runs the program's modules: the controller and the cabin
// announce every step on standard output, and the exploration does not look, so those
// writes end here without a system call (a write a step is most of the time otherwise).
// The exploration gives the program no input; standard error is the descriptor.

#include <unistd.h>

#include "console/platform.hpp"

namespace console::platform {

void prepare() {}

bool input_is_regular_file() {
  return false;
}

ssize_t read_input(char* /*buffer*/, std::size_t /*size*/) {
  return 0;
}

ssize_t write_bytes(int descriptor, const char* bytes, std::size_t count) {
  if (descriptor == standard_output) return static_cast<ssize_t>(count);
  return ::write(descriptor, bytes, count);
}

bool give_back_input(std::size_t /*count*/) {
  return false;
}

void hand_over_output() {}

}  // namespace console::platform
