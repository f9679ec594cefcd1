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

namespace {

// What the why panel says a row does: its sentence, unless that is the sentence of the
// program's row of its name, kept on a row changed since (an edit keeps the comment above
// it); then the row as written now, its event and the announcement the event makes.
std::string sentence_of(const rule_table::row& r) {
  const std::size_t own = rule_table::place_of(rule_table::program_rows, r.name);
  if (own == rule_table::program_rows.size()) return std::string(r.sentence);
  const rule_table::row& program_row = rule_table::program_rows.at(own);
  if (r.sentence != program_row.sentence || rules_file::same_choice(r, program_row))
    return std::string(r.sentence);
  const rule_table::event_row& fires = rule_table::of(r.fires);
  std::string_view said = fires.message;
  if (said.starts_with("=Controller= "))
    said.remove_prefix(std::string_view("=Controller= ").size());
  return "as changed it fires " + std::string(fires.identifier) +
         (said.empty() ? "" : " (" + std::string(said) + ")");
}

}  // namespace

extern "C" {

// The controller's rules in force, as JSON: {"own": TRUE when they are the program's,
// "text": THE RULES FILE, "tables": [NAME, ...], "terms": [TERM, ...], "flags": [FLAG,
// ...], "events": [EVENT, ...], "rules": [{"rule": NAME, "table": T, "sentence": TEXT,
// "path": [CONDITION, ...], "conditions": [{"term": TERM, "holds": BOOL}, ...], "event":
// EVENT, "sets": [FLAG, ...], "clears": [FLAG, ...]}, ...], "changed": [NAME, ...]}, the
// last the rows changed from the program's, as elevator-verify's requirements count them.
// The terms are every term a
// rules file may use, its flags last. A row's table is the one of the five its
// conditions on the motor and the door stand for, 5 when none.
EMSCRIPTEN_KEEPALIVE const char* rule_tables() {
  json_text::writer out(json_text::layout::compact);
  out.object()
      .member("own", own_rules())
      .member("text",
              in_force_text.empty() ? rules_file::print(in_force, in_force_flags) : in_force_text)
      .key("tables")
      .list();
  for (const std::string_view name : rule_table::table_names)
    out.string(name);
  out.end_list().key("terms").list();
  for (const rule_table::term_row& t : rule_table::terms) {
    if (!rule_table::is_flag(t.on)) out.string(t.identifier);
  }
  for (const std::string_view flag : in_force_flags)
    out.string(flag);
  out.end_list().key("flags").list();
  for (const std::string_view flag : in_force_flags)
    out.string(flag);
  out.end_list().key("events").list();
  for (const rule_table::event_row& e : rule_table::events)
    out.string(e.identifier);
  out.end_list().key("rules").list();
  for (const rule_table::row& r : in_force) {
    out.object()
        .member("rule", r.name)
        .member("table", rule_table::table_of(r))
        .member("sentence", sentence_of(r))
        .key("path")
        .list();
    for (std::size_t at = 0; at < r.condition_count; ++at)
      out.string(trace::asked(r.conditions[at], in_force_flags));
    out.end_list().key("conditions").list();
    for (std::size_t at = 0; at < r.condition_count; ++at) {
      const rule_table::condition& c = r.conditions[at];
      out.object()
          .member("term", rule_table::identifier_of(c.on, in_force_flags))
          .member("holds", c.holds)
          .end_object();
    }
    out.end_list().member("event", rule_table::of(r.fires).identifier).key("sets").list();
    for (std::size_t f = 0; f < in_force_flags.size(); ++f) {
      if (((r.sets >> f) & 1U) != 0) out.string(in_force_flags[f]);
    }
    out.end_list().key("clears").list();
    for (std::size_t f = 0; f < in_force_flags.size(); ++f) {
      if (((r.clears >> f) & 1U) != 0) out.string(in_force_flags[f]);
    }
    out.end_list().end_object();
  }
  out.end_list().key("changed").list();
  for (const std::string& name : rules_file::rows_changed(in_force, rule_table::program_rows))
    out.string(name);
  out.end_list().end_object();
  result = out.text();
  return result.c_str();
}

// Follows the rules of the text, read as the file of that name, from the next run on;
// the program's own when the text is empty. The answer is "" or the error as the tools
// say it, and the rules stay as they were after an error.
EMSCRIPTEN_KEEPALIVE const char* rules_use(const char* name, const char* text, int length) {
  result.clear();
  try {
    // The rules in force given again change nothing: read again, they would take the
    // place of the rows the run being read still points into.
    if (std::string_view(text_of(text, length)) == in_force_text && (length != 0 || own_rules()))
      return result.c_str();
    if (length == 0) {
      follow_program_rules();
      return result.c_str();
    }
    rules_file::table read_now = rules_file::read(name, std::string(text_of(text, length)));
    if (rules_file::same_rows(read_now.rows, rule_table::program_rows)) {
      follow_program_rules(std::string(text_of(text, length)));
    } else {
      follow_rules_read(std::move(read_now), std::string(text_of(text, length)));
    }
  } catch (const rules_file::error& failure) {
    result = failure.message;
  } catch (const std::bad_alloc&) {
    result = "out of memory";
  }
  return result.c_str();
}

}  // extern "C"
