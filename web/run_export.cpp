// The run the program writes, read by the trace tool's reader piece by piece (trace_feed),
// each piece read once; its summary and its drawing.

#include <emscripten.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "drawing.hpp"
#include "page_run.hpp"
#include "summary.hpp"

using namespace page;  // NOLINT(google-build-using-namespace): the exports share the run

namespace {

// The page draws a long run to fit a few hundred columns, so that drawing it again each
// cycle costs about the same at any length.
constexpr std::int64_t columns_drawn = 150;

// The requests the page lists one by one: the latest, so that a long run costs no more.
constexpr std::size_t requests_listed = 50;

// How the page speaks of what is pending: now while the run goes on (1), at the end once
// it has ended (0).
trace::pending_at pending_when(int going_on) {
  return going_on != 0 ? trace::pending_at::now : trace::pending_at::end;
}

}  // namespace

extern "C" {

// Begins to follow a new run of the program.
EMSCRIPTEN_KEEPALIVE void trace_restart() {
  follower.emplace(trace::reading{.keep_drawing = true,
                                  .keep_requests = true,
                                  .keep_steps = true,
                                  .rules = in_force,
                                  .flags = in_force_flags});
  read = nullptr;
  rejected.clear();
}

// Reads what the program wrote since the last call, once for all that the page then asks
// of the run so far.
EMSCRIPTEN_KEEPALIVE void trace_feed(const char* text, int length) {
  read = nullptr;
  if (!follower || !rejected.empty()) return;
  try {
    follower->feed(text_of(text, length));
    read = &follower->now();
  } catch (const trace::rejection& reason) {
    rejected = "line " + std::to_string(reason.line) + ": " + reason.what + "\n";
  } catch (const trace::other_rules& found) {
    rejected = "line " + std::to_string(found.line) + ": " + trace::said(found) + "\n";
  } catch (...) {
    rejected = "the page ran out of memory\n";
  }
}

// The space-time diagram of the run read, or an empty text when it is not a run.
EMSCRIPTEN_KEEPALIVE const char* trace_svg(int going_on) {
  try {
    result = read ? trace::svg(*read, columns_drawn, pending_when(going_on)) : "";
  } catch (...) {
    result.clear();
  }
  return result.c_str();
}

// The summary of the run read and its requests one by one, or why it is not a run.
EMSCRIPTEN_KEEPALIVE const char* trace_summary(int going_on) {
  try {
    result = read ? trace::summary(*read, pending_when(going_on)) +
                        trace::requests(*read, requests_listed)
                  : rejected;
  } catch (...) {
    result.clear();
  }
  return result.c_str();
}

}  // extern "C"
