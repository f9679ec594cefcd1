#pragma once

// What the project's command-line tools share: GNU-style usage errors, and writes that
// are checked, so that no failure ends with status 0.

#include <getopt.h>

#include <string>
#include <string_view>

namespace cli {

// Names the tool in its messages and ignores SIGXFSZ, so that a file size limit is a
// failed write that the tool reports. Called first in main.
void start(const char* name);

// "NAME: MESSAGE" on standard error and the given status.
[[noreturn]] void fail(const std::string& message, int status = 2);

// The usage error: the message, the pointer to --help, status 2.
[[noreturn]] void usage_error(const std::string& message);

// For a getopt_long result of '?' or ':': names the option that is unknown, lacks its
// value or takes none, as a usage error. The option string must begin with ':'.
[[noreturn]] void bad_option(int result, char* const* argv);

// The system's description of an error number.
std::string reason(int error_number);

// Writes all the bytes; the errno of a failed write, or 0.
int write_all(int descriptor, std::string_view bytes);

// Writes the bytes to standard output, or fails naming it and the reason.
void write_output(std::string_view bytes);

// Writes the bytes to a new file at the path, or fails naming it and the reason.
void write_file(const std::string& path, std::string_view bytes);

}  // namespace cli
