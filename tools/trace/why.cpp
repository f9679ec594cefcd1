#include "why.hpp"

#include <array>
#include <cstddef>
#include <string_view>

namespace trace {

namespace {

using rule_table::term;

// A term as it stands: its phrase when true, and when false.
struct phrases {
  std::string_view when_true;
  std::string_view when_false;
};
constexpr std::array<phrases, rule_table::term_count> term_phrases = {{
    {"motor running", "motor stopped"},
    {"door open", "door not open"},
    {"door half", "door not half"},
    {"door closed", "door not closed"},
    {"door closing", "door opening"},
    {"going up", "going down"},
    {"request here for going up", "no request here for going up"},
    {"request here for going down", "no request here for going down"},
    {"requests above", "no requests above"},
    {"requests below", "no requests below"},
    {"the landing button here for the other way", "no landing button here for the other way"},
}};

// The pressed buttons behind a request term that holds: "floor 5, down 6".
std::string requests_behind(term t, const snapshot::state& s) {
  const auto here = static_cast<std::size_t>(s.floor);
  const bool going_up = s.direction == direction_package::direction_type::UP;
  std::string names;
  for (const texts::button_texts& kind : texts::buttons) {
    const auto k = static_cast<std::size_t>(kind.kind);
    for (std::size_t f = 0; f < snapshot::floors; ++f) {
      if (!s.pressed[k][f]) continue;
      bool behind = false;
      switch (t) {
        case term::request_here_up: behind = f == here && kind.kind != button_kind::down; break;
        case term::request_here_down: behind = f == here && kind.kind != button_kind::up; break;
        case term::request_above: behind = f > here; break;
        case term::request_below: behind = f < here; break;
        case term::other_way_here:
          behind = f == here && kind.kind == (going_up ? button_kind::down : button_kind::up);
          break;
        default: break;
      }
      if (!behind) continue;
      names += names.empty() ? "" : ", ";
      names += std::string(kind.name) + " " + std::to_string(f);
    }
  }
  return names;
}

// The term as it stands in the state, with the requests behind it when it holds.
std::string stands(term t, bool value, const snapshot::state& s) {
  const phrases& p = term_phrases[static_cast<std::size_t>(t)];
  if (!value) return std::string(p.when_false);
  const std::string behind = requests_behind(t, s);
  return std::string(p.when_true) + (behind.empty() ? "" : ": " + behind);
}

// The rows nearest to holding shown for a step in which none holds.
constexpr std::size_t nearest_rows = 3;

explanation explain_no_rule(const step& s, std::span<const rule_table::row> rules) {
  const rule_table::term_values values = rule_table::values_of(s.from);
  explanation e{nullptr, {}, {}};
  for (std::size_t t = 0; t < rule_table::term_count; ++t) {
    if (values[t]) e.held.push_back(stands(static_cast<term>(t), true, s.from));
  }
  const auto failing = [&](const rule_table::row& r) {
    std::size_t count = 0;
    for (std::size_t at = 0; at < r.condition_count; ++at) {
      if (values[static_cast<std::size_t>(r.conditions[at].on)] != r.conditions[at].holds) ++count;
    }
    return count;
  };
  std::size_t fewest = rule_table::most_conditions + 1;
  for (const rule_table::row& r : rules)
    fewest = std::min(fewest, failing(r));
  for (const rule_table::row& r : rules) {
    if (failing(r) != fewest || e.above.size() == nearest_rows) continue;
    const term t = r.conditions[rule_table::first_failed(r, values)].on;
    e.above.emplace_back(&r, stands(t, values[static_cast<std::size_t>(t)], s.from));
  }
  return e;
}

}  // namespace

std::string_view asked(const rule_table::condition& c) {
  const phrases& p = term_phrases[static_cast<std::size_t>(c.on)];
  return c.holds ? p.when_true : p.when_false;
}

explanation explain(const step& s, std::span<const rule_table::row> rules) {
  if (s.fired >= rules.size()) return explain_no_rule(s, rules);
  const rule_table::term_values values = rule_table::values_of(s.from);
  explanation e{&rules[s.fired], {}, {}};
  for (std::size_t at = 0; at < e.fired->condition_count; ++at) {
    const term t = e.fired->conditions[at].on;
    e.held.push_back(stands(t, values[static_cast<std::size_t>(t)], s.from));
  }
  // The rows above it in its table, each with the first condition that failed.
  for (std::size_t index = 0; index < s.fired; ++index) {
    const rule_table::row& above = rules[index];
    if (!rule_table::same_table(above, *e.fired)) continue;
    const term t = above.conditions[rule_table::first_failed(above, values)].on;
    e.above.emplace_back(&above, stands(t, values[static_cast<std::size_t>(t)], s.from));
  }
  return e;
}

std::string why_line(const step& s, std::span<const rule_table::row> rules) {
  const explanation e = explain(s, rules);
  std::string line = "cycle " + std::to_string(s.cycle) + ": " +
                     (e.fired != nullptr ? std::string(e.fired->name) : "no row holds") + ":";
  for (std::size_t at = 0; at < e.held.size(); ++at)
    line += (at == 0 ? " " : "; ") + e.held[at];
  for (const auto& [above, failed] : e.above)
    line += "; not " + std::string(above->name) + ": " + failed;
  return line + "\n";
}

std::string why(const run& r) {
  std::string out;
  for (const step& s : r.steps)
    out += why_line(s, r.rules);
  return out;
}

}  // namespace trace
