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
std::string status_json(const snapshot::state& s) {
  std::string pressed;
  for (const texts::button_texts& kind : texts::buttons) {
    std::string floors;
    for (int f = kind.first; f <= kind.last; ++f) {
      if (!s.pressed[static_cast<std::size_t>(kind.kind)][static_cast<std::size_t>(f)]) continue;
      floors += (floors.empty() ? "" : ",") + std::to_string(f);
    }
    pressed += (pressed.empty() ? "" : ",") + json_text::string(kind.name) + ":[" + floors + "]";
  }
  return "{\"floor\":" + std::to_string(s.floor) +
         ",\"motor\":" + json_text::string(texts::motor_images[static_cast<std::size_t>(s.motor)]) +
         ",\"direction\":" +
         json_text::string(texts::direction_images[static_cast<std::size_t>(s.direction)]) +
         ",\"door\":" + json_text::string(texts::door_images[static_cast<std::size_t>(s.door)]) +
         ",\"pressed\":{" + pressed + "}}";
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
    result = "{\"now\":" + status_json(r.last) + ",\"before\":" + status_json(r.before_last_cycle) +
             ",\"cycles\":" + std::to_string(r.cycles) + "}";
  } catch (...) {
    result.clear();
  }
  return result.c_str();
}

}  // extern "C"
