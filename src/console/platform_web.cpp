// The console in the browser: the page is a pipe. Reading a byte awaits the page's next
// byte. Standard output goes to the page a batch at a time, before every read and at the
// end, so that a replay crosses into the page once a read, not once a write; standard
// error goes at once, after what standard output held.

#include <emscripten.h>

#include <algorithm>
#include <array>

#include "check/check.hpp"
#include "console/platform.hpp"

// The page's next byte at once: -1 once the page has ended the input, -2 when the page
// has typed nothing yet.
EM_JS(int, page_take_byte, (), { return Module.takeByte(); });

// The page's next byte, or -1 once the page has ended the input; waits for the page.
EM_ASYNC_JS(int, page_read_byte, (), { return await Module.readByte(); });

// Hands the bytes to the page for standard output (1) or standard error (2): a window on
// the program's memory, good during the call only, from which the page copies what it
// keeps.
EM_JS(void, page_write, (int descriptor, const char* bytes, int count),
      { Module.write(descriptor, HEAPU8.subarray(bytes, bytes + count)); });

namespace console::platform {

namespace {

// What standard output wrote that the page has not been handed yet.
std::array<char, 4096> held;
std::size_t held_count = 0;

}  // namespace

void hand_over_output() {
  if (held_count == 0) return;
  page_write(standard_output, held.data(), static_cast<int>(held_count));
  held_count = 0;
}

void prepare() {
  held_count = 0;
}

bool input_is_regular_file() {
  return false;
}

ssize_t read_input(char* buffer, std::size_t size) {
  if (size == 0) return 0;
  // The page sees all that was written before it is asked for a byte.
  hand_over_output();
  // Only a read that must wait gives control back to the page: a replayed session runs
  // through without a pause per byte.
  int byte = page_take_byte();
  if (byte == -2) byte = page_read_byte();
  if (byte < 0) return 0;
  buffer[0] = static_cast<char>(byte);
  return 1;
}

ssize_t write_bytes(int descriptor, const char* bytes, std::size_t count) {
  if (descriptor != standard_output || count > held.size()) {
    hand_over_output();
    page_write(descriptor, bytes, static_cast<int>(count));
    return static_cast<ssize_t>(count);
  }
  if (count > held.size() - held_count) hand_over_output();
  std::copy(bytes, bytes + count, held.begin() + static_cast<std::ptrdiff_t>(held_count));
  held_count = check::add(held_count, count);
  return static_cast<ssize_t>(count);
}

bool give_back_input(std::size_t /*count*/) {
  return false;
}

}  // namespace console::platform
