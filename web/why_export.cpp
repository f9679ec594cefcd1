// Why the last controller step did what it did, as the trace tool explains it.

#include <emscripten.h>

#include <cstddef>
#include <string>

#include "json_text.hpp"
#include "page_run.hpp"
#include "why.hpp"

using namespace page;  // NOLINT(google-build-using-namespace): the exports share the run

extern "C" {

// Why the last controller step of the run read did what it did, as JSON: {"cycle": N,
// "rule": NAME, "held": [CONDITION, ...], "above": [{"rule": NAME, "failed": CONDITION},
// ...], "flags": [{"flag": NAME, "before": BOOL, "after": BOOL}, ...]}, the flags of
// the rules as the step found them and as it left them; for a step that ended the run since no rule
// holds, "rule" is null, "held" the terms that held and "above" the rows nearest to holding. Empty
// before the first step, or when the text is not a run.
EMSCRIPTEN_KEEPALIVE const char* trace_why() {
  try {
    if (!read || read->steps.empty()) {
      result.clear();
      return result.c_str();
    }
    const trace::step& last = read->steps.back();
    const trace::explanation e = trace::explain(last, read->rules, read->flags);
    json_text::writer out(json_text::layout::compact);
    out.object().member("cycle", last.cycle).key("rule");
    if (e.fired != nullptr) {
      out.string(e.fired->name);
    } else {
      out.null();
    }
    out.key("held").list();
    for (const std::string& held : e.held)
      out.string(held);
    out.end_list().key("above").list();
    for (const auto& [row, failed] : e.above)
      out.object().member("rule", row->name).member("failed", failed).end_object();
    out.end_list().key("flags").list();
    for (std::size_t f = 0; f < read->flags.size(); ++f) {
      out.object()
          .member("flag", read->flags[f])
          .member("before", ((last.from.flags >> f) & 1U) != 0)
          .member("after", ((read->last.flags >> f) & 1U) != 0)
          .end_object();
    }
    out.end_list().end_object();
    result = out.text();
  } catch (...) {
    result.clear();
  }
  return result.c_str();
}

}  // extern "C"
