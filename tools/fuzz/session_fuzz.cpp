// Fuzzes the whole program in-process: the very main procedure of the program, fed any
// bytes as standard input from a regular file and from a pipe. Every run must end, by
// an answer other than y or by the end-of-input or malformed-input error; a failed
// check, a device error, a crash or a sanitizer report is a finding.

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "console/console.hpp"
#include "control/controller_package.hpp"
#include "main.hpp"

namespace {

void require(bool condition) {
  if (!condition) __builtin_trap();
}

void give_input_as_file(const std::uint8_t* data, std::size_t size) {
  const int file = ::memfd_create("input", 0);
  require(file >= 0 && ::write(file, data, size) == static_cast<ssize_t>(size));
  ::lseek(file, 0, SEEK_SET);
  ::dup2(file, 0);
  ::close(file);
}

void give_input_as_pipe(const std::uint8_t* data, std::size_t size) {
  int ends[2];
  require(::pipe(ends) == 0);
  ::fcntl(ends[1], F_SETPIPE_SZ, 1 << 20);
  require(::write(ends[1], data, size) == static_cast<ssize_t>(size));
  ::close(ends[1]);
  ::dup2(ends[0], 0);
  ::close(ends[0]);
}

// One run as the process entry runs it, with the fatal end left out: the error is checked
// here instead of being reported.
void run_program() {
  console::open();
  controller_package::door_closing = false;  // as at process start
  controller_package::flags = 0;
  try {
    program::main();
    console::close();
  } catch (const console::error& failure) {
    require(failure.kind == console::error_kind::end_of_input ||
            failure.kind == console::error_kind::malformed_input);
    const std::size_t length = ::strnlen(failure.message.data(), failure.message.size());
    require(length > 0 && length <= 200);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  // The program's output is not looked at here; the golden sessions compare it.
  const int sink = ::open("/dev/null", O_WRONLY);
  ::dup2(sink, 1);
  ::close(sink);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  give_input_as_file(data, size);
  run_program();
  if (size <= (1U << 20)) {
    give_input_as_pipe(data, size);
    run_program();
  }
  return 0;
}
