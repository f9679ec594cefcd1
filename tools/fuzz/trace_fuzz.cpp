// Fuzzes the trace tool's reader: whatever it is given, it reads a run or rejects the
// text naming a line within it, and a run it reads can be summarised and drawn.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "drawing.hpp"
#include "reader.hpp"
#include "summary.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);  // NOLINT
  std::size_t lines = 1;
  for (const char c : text)
    lines += c == '\n' ? 1 : 0;
  try {
    const trace::run r = trace::read_run(text, {.keep_drawing = true});
    if (trace::summary(r).empty() || trace::svg(r).empty()) __builtin_trap();
  } catch (const trace::rejection& reason) {
    if (reason.line < 1 || reason.line > lines || reason.what.empty()) __builtin_trap();
  } catch (const trace::other_rules& found) {
    if (found.line < 1 || found.line > lines || trace::said(found).empty()) __builtin_trap();
  }
  return 0;
}
