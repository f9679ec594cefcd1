/*
 * Maps the console's stream operations straight onto system calls, leaving short counts and errno
 * to the caller.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include "console/platform.hpp"

namespace console::platform {

void prepare() {
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

bool input_is_regular_file() {
  struct stat status {};
  // A failed fstat counts as not regular.
  return ::fstat(standard_input, &status) == 0 && S_ISREG(status.st_mode);
}

ssize_t read_input(char* buffer, std::size_t size) {
  return ::read(standard_input, buffer, size);
}

ssize_t write_bytes(int descriptor, const char* bytes, std::size_t count) {
  return ::write(descriptor, bytes, count);
}

bool give_back_input(std::size_t count) {
  // The cast comes before the minus: negating the unsigned count would wrap around.
  return ::lseek(standard_input, -static_cast<off_t>(count), SEEK_CUR) >= 0;
}

void hand_over_output() {}

}  // namespace console::platform
