// The console in the browser: the page is a pipe. Reading a byte awaits the page's next
// byte; a write goes to the page whole, one call per console write.

#include <emscripten.h>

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

void prepare() {}

bool input_is_regular_file() {
  return false;
}

ssize_t read_input(char* buffer, std::size_t size) {
  if (size == 0) return 0;
  // Only a read that must wait gives control back to the page: a replayed session runs
  // through without a pause per byte.
  int byte = page_take_byte();
  if (byte == -2) byte = page_read_byte();
  if (byte < 0) return 0;
  buffer[0] = static_cast<char>(byte);
  return 1;
}

ssize_t write_bytes(int descriptor, const char* bytes, std::size_t count) {
  page_write(descriptor, bytes, static_cast<int>(count));
  return static_cast<ssize_t>(count);
}

bool give_back_input(std::size_t /*count*/) {
  return false;
}

}  // namespace console::platform
