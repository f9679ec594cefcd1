// The trace tool's reader, summary and drawing for the page: what the program wrote so
// far goes in, the text comes out. The result stays valid until the next call.

#include <emscripten.h>

#include <string>
#include <string_view>

#include "drawing.hpp"
#include "reader.hpp"
#include "summary.hpp"

namespace {

std::string result;

}  // namespace

extern "C" {

// The space-time diagram of the run so far, or an empty text when it is not a run.
EMSCRIPTEN_KEEPALIVE const char* trace_svg(const char* text, int length) {
  try {
    result = trace::svg(trace::read_run(std::string_view(text, static_cast<std::size_t>(length)),
                                        {.keep_drawing = true}));
  } catch (...) {
    result.clear();
  }
  return result.c_str();
}

// The summary of the run so far, and its requests one by one.
EMSCRIPTEN_KEEPALIVE const char* trace_summary(const char* text, int length) {
  try {
    const trace::run r = trace::read_run(std::string_view(text, static_cast<std::size_t>(length)),
                                         {.keep_requests = true});
    result = trace::summary(r) + trace::requests(r);
  } catch (const trace::rejection& reason) {
    result = "line " + std::to_string(reason.line) + ": " + reason.what + "\n";
  } catch (...) {
    result.clear();
  }
  return result.c_str();
}

}  // extern "C"
