// What the exercises ask of the run read so far.

#include <emscripten.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "json_text.hpp"
#include "model/texts.hpp"
#include "page_run.hpp"

using namespace page;  // NOLINT(google-build-using-namespace): the exports share the run

extern "C" {

// What the exercises ask of the run read so far, as JSON: {"first_fired": {RULE: CYCLE,
// ...}, the first cycle each rule of the rules in force fired in, and "longest_wait":
// {"up 0": CYCLES, ...}, the longest wait of each button served, both ends counted.
EMSCRIPTEN_KEEPALIVE const char* trace_exercises() {
  result.clear();
  if (!read) return result.c_str();
  try {
    std::vector<std::int64_t> first(read->rules.size(), -1);
    for (const trace::step& s : read->steps) {
      const auto at = static_cast<std::size_t>(s.fired);
      if (at < first.size() && first[at] < 0) first[at] = s.cycle;
    }
    json_text::writer out(json_text::layout::compact);
    out.object().key("first_fired").object();
    for (std::size_t at = 0; at < first.size(); ++at) {
      if (first[at] >= 0) out.member(read->rules[at].name, first[at]);
    }
    std::map<std::string, std::int64_t> longest;
    for (const trace::request& q : read->cleared) {
      const std::string button =
          std::string(texts::of(q.button).name) + " " + std::to_string(q.floor);
      longest[button] = std::max(longest[button], q.cleared_in - q.pressed_in + 1);
    }
    out.end_object().key("longest_wait").object();
    for (const auto& [button, cycles] : longest)
      out.member(button, cycles);
    out.end_object().end_object();
    result = out.text();
  } catch (const std::bad_alloc&) {
    result.clear();
  }
  return result.c_str();
}

}  // extern "C"
