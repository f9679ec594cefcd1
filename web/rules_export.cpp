// The rules in force: their rows for the editor, and a rules file to follow.

#include <emscripten.h>

#include <cstddef>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json_text.hpp"
#include "page_run.hpp"
#include "rules_file.hpp"
#include "why.hpp"

using namespace page;  // NOLINT(google-build-using-namespace): the exports share the run

extern "C" {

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
      rules_read = std::move(read_now);
      in_force = rules_read.rows;
    }
  } catch (const rules_file::error& failure) {
    result = failure.message;
  } catch (const std::bad_alloc&) {
    result = "out of memory";
  }
  return result.c_str();
}

}  // extern "C"
