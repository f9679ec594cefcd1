// The trace tool's reader, summary and drawing for the page, and the program's own texts:
// what the program writes is followed piece by piece (trace_feed), each piece read once,
// and each question asked of the run so far gives text or JSON. A result stays valid
// until the next call.

#include <emscripten.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "crowd.hpp"
#include "decimal.hpp"
#include "drawing.hpp"
#include "json_text.hpp"
#include "model/texts.hpp"
#include "passengers.hpp"
#include "program_bounds.hpp"
#include "reader.hpp"
#include "rules_file.hpp"
#include "statistics.hpp"
#include "summary.hpp"
#include "why.hpp"

namespace {

std::string result;

// The run the program is writing, followed piece by piece, or why it is not one.
std::optional<trace::follower> followed;
const trace::run* read = nullptr;
std::string rejected;

// The rules the runs are read by: the program's own, or those of a rules file.
rules_file::table variant;
std::span<const rule_table::row> in_force = rule_table::program_rows;
// The rules in force as the user gave them, comments and layout kept; empty for the
// program's own as it prints them.
std::string in_force_text;
bool own_rules() {
  return in_force.data() == rule_table::program_rows.data();
}

// The page draws a long run to fit a few hundred columns, so that drawing it again each
// cycle costs about the same at any length.
constexpr std::int64_t columns_drawn = 150;

// The requests the page lists one by one: the latest, so that a long run costs no more.
constexpr std::size_t requests_listed = 50;

std::string_view text_of(const char* text, int length) {
  return {text, static_cast<std::size_t>(length)};
}

// How the page speaks of what is pending: now while the run goes on (1), at the end once
// it has ended (0).
trace::pending_at pending_when(int going_on) {
  return going_on != 0 ? trace::pending_at::now : trace::pending_at::end;
}

}  // namespace

extern "C" {

// Begins to follow a new run of the program.
EMSCRIPTEN_KEEPALIVE void trace_restart() {
  followed.emplace(trace::reading{
      .keep_drawing = true, .keep_requests = true, .keep_steps = true, .rules = in_force});
  read = nullptr;
  rejected.clear();
}

// Reads what the program wrote since the last call, once for all that the page then asks
// of the run so far.
EMSCRIPTEN_KEEPALIVE void trace_feed(const char* text, int length) {
  read = nullptr;
  if (!followed || !rejected.empty()) return;
  try {
    followed->feed(text_of(text, length));
    read = &followed->now();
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

// The controller's rules in force, as JSON: {"own": TRUE when they are the program's,
// "text": THE RULES FILE, "tables": [NAME, ...], "terms": [TERM, ...], "events": [EVENT,
// ...], "rules": [{"rule": NAME, "table": T, "sentence": TEXT, "path": [CONDITION, ...],
// "conditions": [{"term": TERM, "holds": BOOL}, ...], "event": EVENT}, ...]}. A row's
// table is the one of the five its conditions on the motor and the door stand for, 5
// when none.
EMSCRIPTEN_KEEPALIVE const char* rule_tables() {
  const auto identifier = [](std::string_view name) { return json_text::string(name); };
  const std::string rules = json_text::list(in_force, [](const rule_table::row& r) {
    std::string path = "[";
    std::string conditions = "[";
    for (std::size_t at = 0; at < r.condition_count; ++at) {
      const rule_table::condition& c = r.conditions[at];
      path += (at > 0 ? "," : "") + json_text::string(trace::asked(c));
      conditions +=
          std::string(at > 0 ? "," : "") + "{\"term\":" +
          json_text::string(rule_table::term_identifiers[static_cast<std::size_t>(c.on)]) +
          ",\"holds\":" + (c.holds ? "true" : "false") + "}";
    }
    return "{\"rule\":" + json_text::string(r.name) +
           ",\"table\":" + std::to_string(rule_table::table_of(r)) +
           ",\"sentence\":" + json_text::string(r.sentence) + ",\"path\":" + path +
           "],\"conditions\":" + conditions +
           "],\"event\":" + json_text::string(rule_table::of(r.fires).identifier) + "}";
  });
  std::vector<std::string_view> events;
  for (const rule_table::event_row& e : rule_table::events)
    events.push_back(e.identifier);
  result = "{\"own\":" + std::string(own_rules() ? "true" : "false") + ",\"text\":" +
           json_text::string(in_force_text.empty() ? rules_file::print(in_force) : in_force_text) +
           ",\"tables\":" + json_text::list(rule_table::table_names, identifier) +
           ",\"terms\":" + json_text::list(rule_table::term_identifiers, identifier) +
           ",\"events\":" + json_text::list(events, identifier) + ",\"rules\":" + rules + "}";
  return result.c_str();
}

// Follows the rules of the text, read as the file of that name, from the next run on;
// the program's own when the text is empty. The answer is "" or the error as the tools
// say it, and the rules stay as they were after an error.
EMSCRIPTEN_KEEPALIVE const char* rules_use(const char* name, const char* text, int length) {
  result.clear();
  try {
    if (length == 0) {
      in_force = rule_table::program_rows;
      in_force_text.clear();
      return result.c_str();
    }
    rules_file::table read_now = rules_file::read(name, std::string(text_of(text, length)));
    in_force_text = text_of(text, length);
    if (rules_file::same_rows(read_now.rows, rule_table::program_rows)) {
      in_force = rule_table::program_rows;
    } else {
      variant = std::move(read_now);
      in_force = variant.rows;
    }
  } catch (const rules_file::error& failure) {
    result = failure.message;
  } catch (const std::bad_alloc&) {
    result = "out of memory";
  }
  return result.c_str();
}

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
    std::string fired;
    for (std::size_t at = 0; at < first.size(); ++at) {
      if (first[at] < 0) continue;
      fired += (fired.empty() ? "" : ",") + json_text::string(read->rules[at].name) + ":" +
               std::to_string(first[at]);
    }
    std::map<std::string, std::int64_t> longest;
    for (const trace::request& q : read->cleared) {
      const std::string button =
          std::string(texts::of(q.button).name) + " " + std::to_string(q.floor);
      longest[button] = std::max(longest[button], q.cleared_in - q.pressed_in + 1);
    }
    std::string waits;
    for (const auto& [button, cycles] : longest)
      waits +=
          (waits.empty() ? "" : ",") + json_text::string(button) + ":" + std::to_string(cycles);
    result = "{\"first_fired\":{" + fired + "},\"longest_wait\":{" + waits + "}}";
  } catch (const std::bad_alloc&) {
    result.clear();
  }
  return result.c_str();
}

// The program's own proven bounds, as elevator-verify --json prints them.
EMSCRIPTEN_KEEPALIVE const char* program_bounds() {
  return traffic::program_bounds.data();
}

// The program's texts the page types and looks for, as JSON: the kinds of button with
// their selections and floors, the answers that end the panel and go on, the question,
// and the actors that begin an announcement.
EMSCRIPTEN_KEEPALIVE const char* program_texts() {
  const std::string buttons = json_text::list(texts::buttons, [](const texts::button_texts& kind) {
    return "{\"name\":" + json_text::string(kind.name) +
           ",\"selection\":" + json_text::string(std::string(1, kind.selection)) +
           ",\"prompt\":" + json_text::string(kind.prompt) +
           ",\"first\":" + std::to_string(kind.first) + ",\"last\":" + std::to_string(kind.last) +
           "}";
  });
  result = "{\"buttons\":" + buttons +
           ",\"end_selection\":" + json_text::string(std::string(1, texts::end_selection)) +
           ",\"continue_answer\":" + json_text::string(std::string(1, texts::continue_answer)) +
           ",\"continue_prompt\":" + json_text::string(texts::continue_prompt) +
           ",\"selection_prompt\":" + json_text::string(texts::selection_prompt) +
           ",\"actors\":" + json_text::list(texts::actors, json_text::string) + "}";
  return result.c_str();
}

}  // extern "C"

namespace {

// Passengers at the page's panel: the traffic tool's own crowd, reading the reports the
// page's reader follows.
std::optional<traffic::crowd> passengers;
// Their arguments, as elevator-traffic takes them: the same arguments type the same bytes.
traffic::figures_asked passengers_asked;
std::string passengers_command;

}  // namespace

extern "C" {

// A crowd of `count` passengers of a profile (0 up-peak, 1 down-peak, 2 interfloor,
// 3 mixed) at `rate` a 100 cycles, as elevator-traffic makes them.
EMSCRIPTEN_KEEPALIVE void traffic_begin(int profile, double rate, int count, int seed) {
  try {
    passengers.emplace(traffic::arrivals(static_cast<traffic::profile>(profile), rate, count, 0,
                                         static_cast<std::uint64_t>(seed)),
                       0);
    passengers_asked.profile =
        std::string(traffic::profile_names.at(static_cast<std::size_t>(profile)));
    passengers_command = "elevator-traffic --profile=" + passengers_asked.profile +
                         " --rate=" + trace::one_decimal(rate) +
                         " --passengers=" + std::to_string(count) +
                         " --seed=" + std::to_string(seed);
  } catch (...) {
    passengers.reset();
  }
}

// What the passengers type in the next panel, from the last report the reader followed.
EMSCRIPTEN_KEEPALIVE const char* traffic_panel() {
  try {
    result = passengers && read ? passengers->panel(read->last) : "";
  } catch (...) {
    result.clear();
  }
  return result.c_str();
}

// The end of the cycle, from its report: 1 when the run goes on, 0 when everyone has
// alighted.
EMSCRIPTEN_KEEPALIVE int traffic_end_cycle() {
  try {
    return passengers && read && passengers->end_cycle(read->last) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

// Where the passengers are and their figures so far, as JSON: {"waiting": [N, ...] by
// floor, "riding": N, "table": TEXT}; the waits beside the proven bounds of the rules in
// force (elevator-verify --json), the program's own when none are given.
EMSCRIPTEN_KEEPALIVE const char* traffic_report(const char* proven) {
  try {
    if (!passengers) {
      result.clear();
      return result.c_str();
    }
    static const traffic::bounds own = traffic::read_bounds(std::string(traffic::program_bounds));
    const std::string given = proven;
    const traffic::bounds bounds = given.empty() ? own : traffic::read_bounds(given);
    std::string text;
    for (const char c : traffic::table(passengers->result(), bounds, passengers_asked)) {
      if (c == '\n')
        text += "\\n";
      else
        text += c;
    }
    const auto waiting = passengers->waiting_at();
    result = "{\"waiting\":" + json_text::list(waiting, [](int n) { return std::to_string(n); }) +
             ",\"riding\":" + std::to_string(passengers->riding()) +
             ",\"command\":" + json_text::string(passengers_command) + ",\"table\":\"" + text +
             "\"}";
  } catch (...) {
    result.clear();
  }
  return result.c_str();
}

}  // extern "C"
