#pragma once

// Runs the real binary with its standard streams as a test needs them.

#include <sys/types.h>

#include <string>
#include <vector>

namespace process {

// The sanitizers reserve more address space than a memory limit leaves.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool running_under_a_sanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool running_under_a_sanitizer = true;
#else
constexpr bool running_under_a_sanitizer = false;
#endif
#else
constexpr bool running_under_a_sanitizer = false;
#endif

enum class input_kind { file, pipe, closed, directory };
enum class output_kind { file, dev_full, closed, pipe_closed_after };

struct run_result {
  std::string output;
  std::string errors;
  int status = -1;        // the exit status, or -1 when the process did not exit
  int signal_number = 0;  // the signal that ended it, if any
  long peak_memory_kib = 0;
  // From a regular file: what is left of it after the program, as the next reader of the
  // same open file would read it.
  std::string rest_of_input;
};

struct run_options {
  input_kind input = input_kind::file;
  output_kind output = output_kind::file;
  std::size_t reader_keeps = 0;  // with pipe_closed_after: bytes read before closing
  // With a pipe: the input is followed by this many fillers and then the tail, written
  // piece by piece so that a huge input never stands whole in memory.
  std::size_t filler_count = 0;
  char filler = ' ';
  std::string tail{};
  // The largest file the program may write, in bytes; 0 for no limit.
  std::size_t file_size_limit = 0;
  // The most memory the program may map, in bytes; 0 for no limit.
  std::size_t memory_limit = 0;
};

// Runs the program with the arguments on the input and collects what it writes and how
// it ends.
run_result run_program(const std::string& program, const std::vector<std::string>& arguments,
                       const std::string& input, const run_options& options = {});

// The same for the elevator program, which takes no arguments.
run_result run_elevator(const std::string& input, const run_options& options = {});

std::string read_file(const std::string& path);

// Starts the program with the arguments, its output and errors going nowhere, and does
// not wait for it: its process number, or -1.
pid_t start_quietly(const std::string& program, const std::vector<std::string>& arguments);

// The processes whose parent is the given one and that still run (a zombie has ended;
// only its parent's end lets it be reaped).
std::vector<pid_t> running_children_of(pid_t parent);
// True when the process runs: neither ended nor a zombie.
bool still_runs(pid_t pid);
// A folder of this test's own, made afresh under the test's temporary folder and ending
// in '/', so that checkouts running their tests at once never share a file. It goes, with
// what it holds, when the test ends, passed or failed.
std::string own_folder();
void write_file(const std::string& path, const std::string& bytes);

}  // namespace process
