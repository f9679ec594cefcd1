/*
 * Reads a whole file into memory under a byte limit, throwing a failure that names the path and
 * the cause when opening or reading fails. Anything but a regular file is polled before each read.
 */
#include "input_file.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "console/system_error.hpp"

namespace input_file {

namespace {

// Closes the file and says why it could not be read.
[[noreturn]] void fail(int descriptor, const std::string& path, const std::string& why) {
  if (descriptor >= 0) ::close(descriptor);
  throw failure{"cannot read " + path + ": " + why};
}

}  // namespace

std::string reason(int error_number) {
  const char* description = console::system_error_description(error_number);
  return description != nullptr ? description : "errno " + std::to_string(error_number);
}

std::string read(const std::string& path, std::size_t limit, std::string_view limit_text) {
  // Opened without waiting: a pipe that nobody writes would hold the tool for ever.
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  // The reason is built before fail runs, so closing the descriptor cannot change errno first.
  if (descriptor < 0) fail(descriptor, path, reason(errno));
  struct stat about {};
  if (::fstat(descriptor, &about) == 0 && S_ISDIR(about.st_mode))
    fail(descriptor, path, reason(EISDIR));
  // After a failed fstat the zeroed mode matches no type, so the file is polled.
  const bool regular = S_ISREG(about.st_mode);
  if (regular) (void)::fcntl(descriptor, F_SETFL, 0);
  std::string bytes;
  std::array<char, 65536> block{};
  for (;;) {
    if (!regular) {
      pollfd ready{descriptor, POLLIN, 0};
      // Without this wait, reading a pipe with no writer yet would return 0 and pass for an empty
      // file. The time starts afresh for each block.
      const int polled = ::poll(&ready, 1, reading_wait_seconds * 1000);
      if (polled < 0 && errno == EINTR) continue;
      if (polled == 0)
        fail(descriptor, path,
             "nothing came for " + std::to_string(reading_wait_seconds) +
                 " seconds; is it a pipe that nobody writes?");
    }
    const ssize_t got = ::read(descriptor, block.data(), block.size());
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got < 0) fail(descriptor, path, reason(errno));
    if (got == 0) break;
    // Exactly limit bytes pass: with 65536, one full block is kept and another byte fails.
    if (bytes.size() + static_cast<std::size_t>(got) > limit)
      fail(descriptor, path, "it holds more than " + std::string(limit_text));
    bytes.append(block.data(), static_cast<std::size_t>(got));
  }
  ::close(descriptor);
  return bytes;
}

}  // namespace input_file
