#pragma once

// What the project's command-line tools share: GNU-style usage errors, and writes that
// are checked, so that no failure ends with status 0.

#include <getopt.h>

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "input_file.hpp"

namespace cli {

// Names the tool in its messages and ignores SIGXFSZ, so that a file size limit is a
// failed write that the tool reports. Called first in main.
void start(const char* name);

// "NAME: MESSAGE" on standard error and the given status.
[[noreturn]] void fail(const std::string& message, int status = 2);

// "NAME: MESSAGE" on standard error, and the tool goes on.
void complain(const std::string& message);

// "NAME: out of memory" on standard error and status 2, without taking any memory.
[[noreturn]] void out_of_memory();

// The usage error: the message, the pointer to --help, status 2.
[[noreturn]] void usage_error(const std::string& message);

// The options every tool takes; a tool's table of long options ends with these three.
constexpr int help_option = 1000;
constexpr int version_option = 1001;
constexpr option help_entry{"help", no_argument, nullptr, help_option};
constexpr option version_entry{"version", no_argument, nullptr, version_option};
constexpr option end_entry{nullptr, 0, nullptr, 0};

// The next option of the command line, its value in optarg, or -1 after the last; optind
// is then the first operand. --help writes the help and --version the version, and end
// the tool with status 0; an option that is unknown, lacks its value or takes none is a
// usage error, and so is an option that takes a value given twice, unless it is one of
// those that may be repeated: a second value never silently replaces the first.
int next_option(int argc, char** argv, const option* options, std::string_view help,
                std::span<const int> repeatable = {});

// The system's description of an error number.
using input_file::reason;

// Writes all the bytes; the errno of a failed write, or 0.
int write_all(int descriptor, std::string_view bytes);

// Writes the bytes to standard output, or fails naming it and the reason.
void write_output(std::string_view bytes);

// The bytes of the file at the path, or fails with status 2 naming it and the reason
// (input_file::read).
std::string read_file(const std::string& path, std::size_t limit, std::string_view limit_text);

// A file written whole or not at all: its bytes go to a temporary file in its folder,
// which takes its place when finished. A path that is a device or a pipe is written in
// place. A tool that fails or is interrupted (SIGINT, SIGTERM, SIGHUP) before it
// finishes its outputs leaves the files named as they were.
struct output {
  std::string path;       // the file replaced
  std::string temporary;  // empty when written in place
  int descriptor = -1;
};

// Opens an output at the path; the errno of what failed, or 0.
int open_output(const std::string& path, output& out);

// Closes the output and puts it in place when error_number is 0; otherwise, or when that
// fails, the temporary file goes. The errno of what failed first, or 0.
int finish_output(output& out, int error_number = 0);

// Writes the bytes to a file at the path, as an output; the errno of what failed, or 0.
int write_file_or_error(const std::string& path, std::string_view bytes);

// True when the two paths lead to one file, existing or to be made.
bool same_place(const std::string& a, const std::string& b);

// A folder of session files written whole or not at all: the files, each a name and its
// bytes, go to a new folder beside it, which then takes its place in one step, so that
// the folder holds only what this run wrote. A folder already there is replaced only
// when it holds nothing but files named *.session, which the tools write (ENOTEMPTY
// otherwise), and a file of its name is never (EEXIST). The errno of what failed, or 0;
// where anything failed, what was there is left as it was.
int write_folder(const std::string& path,
                 const std::vector<std::pair<std::string, std::string>>& files);

// Writes the bytes to a file at the path, made anew, or fails naming it and the reason.
void write_file(const std::string& path, std::string_view bytes);

}  // namespace cli
