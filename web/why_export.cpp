// Why the last controller step did what it did, as the trace tool explains it.

#include <emscripten.h>

#include <string>

#include "json_text.hpp"
#include "page_run.hpp"
#include "why.hpp"

using namespace page;  // NOLINT(google-build-using-namespace): the exports share the run

extern "C" {

// Why the last controller step of the run read did what it did, as JSON: {"cycle": N,
// "rule": NAME, "held": [CONDITION, ...], "above": [{"rule": NAME, "failed": CONDITION},
// ...]}; for a step that ended the run since no rule holds, "rule" is null, "held" the
// terms that held and "above" the rows nearest to holding. Empty before the first step,
// or when the text is not a run.
EMSCRIPTEN_KEEPALIVE const char* trace_why() {
  try {
    if (!read || read->steps.empty()) {
      result.clear();
      return result.c_str();
    }
    const trace::step& last = read->steps.back();
    const trace::explanation e = trace::explain(last, read->rules);
    const std::string above = json_text::list(e.above, [](const auto& row_failed) {
      return "{\"rule\":" + json_text::string(row_failed.first->name) +
             ",\"failed\":" + json_text::string(row_failed.second) + "}";
    });
    result =
        "{\"cycle\":" + std::to_string(last.cycle) +
        ",\"rule\":" + (e.fired != nullptr ? json_text::string(e.fired->name) : "null") +
        ",\"held\":" +
        json_text::list(e.held, [](const std::string& held) { return json_text::string(held); }) +
        ",\"above\":" + above + "}";
  } catch (...) {
    result.clear();
  }
  return result.c_str();
}

}  // extern "C"
