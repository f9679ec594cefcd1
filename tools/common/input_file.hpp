#pragma once

// A file read whole, for a tool or a library that decides itself what a failure means.

#include <cstddef>
#include <string>
#include <string_view>

namespace input_file {

// How long a file that is not a regular one (a pipe) may keep the reader waiting.
constexpr int reading_wait_seconds = 10;

// Why the file could not be read: "cannot read PATH: the reason".
struct failure {
  std::string message;
};

// The system's description of an error number.
std::string reason(int error_number);

// The bytes of the file at the path; throws failure when it cannot be read, is a folder,
// holds more than `limit` bytes (said as `limit_text`), or is a pipe from which nothing
// came for reading_wait_seconds.
std::string read(const std::string& path, std::size_t limit, std::string_view limit_text);

}  // namespace input_file
