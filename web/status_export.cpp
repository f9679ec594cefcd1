// The status reports of the run read, as the building draws them.

#include <emscripten.h>

#include <cstddef>
#include <string>

#include "json_text.hpp"
#include "model/texts.hpp"
#include "page_run.hpp"

using namespace page;  // NOLINT(google-build-using-namespace): the exports share the run

namespace {

// A status as JSON: {"floor": 0, "motor": "STOPPED", "direction": "UP", "door": "OPEN",
// "pressed": {"floor": [3], "up": [], "down": []}}.
void write_status(json_text::writer& out, const snapshot::state& s) {
  out.object()
      .member("floor", s.floor)
      .member("motor", texts::motor_images[static_cast<std::size_t>(s.motor)])
      .member("direction", texts::direction_images[static_cast<std::size_t>(s.direction)])
      .member("door", texts::door_images[static_cast<std::size_t>(s.door)])
      .key("pressed")
      .object();
  for (const texts::button_texts& kind : texts::buttons) {
    out.key(kind.name).list();
    for (int f = kind.first; f <= kind.last; ++f) {
      if (s.pressed[static_cast<std::size_t>(kind.kind)][static_cast<std::size_t>(f)])
        out.number(f);
    }
    out.end_list();
  }
  out.end_object().end_object();
}

}  // namespace

extern "C" {

// What the last status report of the run read shows, and what the report at the end
// of the cycle before showed, as JSON: {"now": STATUS, "before": STATUS, "cycles": N};
// empty when the text is not a run, or not yet one.
EMSCRIPTEN_KEEPALIVE const char* trace_status() {
  if (!read) {
    result.clear();
    return result.c_str();
  }
  try {
    const trace::run& r = *read;
    json_text::writer out(json_text::layout::compact);
    out.object().key("now");
    write_status(out, r.last);
    out.key("before");
    write_status(out, r.before_last_cycle);
    out.member("cycles", r.cycles).end_object();
    result = out.text();
  } catch (...) {
    result.clear();
  }
  return result.c_str();
}

}  // extern "C"
