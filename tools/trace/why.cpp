/*
 * Puts controller steps into words: the rule that fired, its conditions with the pressed buttons
 * behind them, and why earlier rows of the same table were passed over. why hands each step of a
 * run to why_line, which formats what explain returns. explain works the terms out again from the
 * state the step began with, and leaves a step without a rule to explain_no_rule. An explanation
 * points into the caller's rules, so they must outlive it.
 */
#include "why.hpp"

#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

namespace trace {

namespace {

using rule_table::term;

// A term as the rows ask for it or as it stands, without the requests behind it; a flag
// by its name in the rules read.
std::string phrase(term t, bool value, flag_names flags) {
  if (rule_table::is_flag(t)) {
    const std::string name(rule_table::identifier_of(t, flags));
    return value ? name : "not " + name;
  }
  return std::string(value ? rule_table::of(t).when_true : rule_table::of(t).when_false);
}

// The pressed buttons behind a request term that holds: "floor 5, down 6".
std::string requests_behind(term t, const snapshot::state& s) {
  const auto here = static_cast<std::size_t>(s.floor);
  const bool going_up = s.direction == direction_package::direction_type::UP;
  const rule_table::reading read = rule_table::reading_of(s);
  std::string names;
  for (const texts::button_texts& kind : texts::buttons) {
    const auto k = static_cast<std::size_t>(kind.kind);
    for (std::size_t f = 0; f < snapshot::floors; ++f) {
      // Buttons are visited kind by kind and floor by floor within a kind, which fixes the order
      // of the names.
      if (!s.pressed[k][f]) continue;
      bool behind = false;
      switch (t) {
        // A floor button at the cabin's own floor counts for both directions; only the landing
        // button for the opposite way is left out.
        case term::request_here_up: behind = f == here && kind.kind != button_kind::down; break;
        case term::request_here_down: behind = f == here && kind.kind != button_kind::up; break;
        case term::request_above: behind = f > here; break;
        case term::request_below: behind = f < here; break;
        case term::other_way_here:
          behind = f == here && kind.kind == (going_up ? button_kind::down : button_kind::up);
          break;
        case term::nearer_above:
          // nearest_above is a distance, not a floor: with the cabin at 2 and a distance of 3, the
          // buttons of floor 5 are named.
          behind = f == here + static_cast<std::size_t>(read.nearest_above);
          break;
        case term::nearer_below:
          // The distance is added to f instead of taken from here, as unsigned subtraction could
          // wrap below floor 0. With the cabin at 5 and a distance of 3, floor 2 matches.
          behind = f + static_cast<std::size_t>(read.nearest_below) == here;
          break;
        // Other terms have no button behind them; the empty result makes stands leave out the
        // colon.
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
std::string stands(term t, bool value, const snapshot::state& s, flag_names flags) {
  if (!value) return phrase(t, false, flags);
  const std::string behind = requests_behind(t, s);
  return phrase(t, true, flags) + (behind.empty() ? "" : ": " + behind);
}

// The terms the rules look at: the program's, their flags, and any other a row asks for.
std::vector<bool> looked_at(std::span<const rule_table::row> rules, flag_names flags) {
  std::vector<bool> read(rule_table::term_count, false);
  for (std::size_t t = 0; t < rule_table::program_term_count; ++t)
    read[t] = true;
  // The flag terms must follow flag_1 in order, one for each name in flags, since the index is not
  // checked.
  for (std::size_t f = 0; f < flags.size(); ++f)
    read[static_cast<std::size_t>(term::flag_1) + f] = true;
  for (const rule_table::row& r : rules) {
    for (std::size_t at = 0; at < r.condition_count; ++at)
      read[static_cast<std::size_t>(r.conditions[at].on)] = true;
  }
  return read;
}

// The rows nearest to holding shown for a step in which none holds.
constexpr std::size_t nearest_rows = 3;

explanation explain_no_rule(const step& s, std::span<const rule_table::row> rules,
                            flag_names flags) {
  const rule_table::term_values values = rule_table::values_of(s.from);
  explanation e{nullptr, {}, {}};
  const std::vector<bool> read = looked_at(rules, flags);
  for (std::size_t t = 0; t < rule_table::term_count; ++t) {
    // A term that holds but that no rule looks at would only be noise, so it is dropped.
    if (values[t] && read[t]) e.held.push_back(stands(static_cast<term>(t), true, s.from, flags));
  }
  const auto failing = [&](const rule_table::row& r) {
    std::size_t count = 0;
    for (std::size_t at = 0; at < r.condition_count; ++at) {
      if (values[static_cast<std::size_t>(r.conditions[at].on)] != r.conditions[at].holds) ++count;
    }
    return count;
  };
  // One more than a row can fail, so the first row replaces it; with no rows, nothing is listed.
  std::size_t fewest = rule_table::most_conditions + 1;
  for (const rule_table::row& r : rules)
    fewest = std::min(fewest, failing(r));
  for (const rule_table::row& r : rules) {
    // Ties are kept in the order of the rules, the first three at most.
    if (failing(r) != fewest || e.above.size() == nearest_rows) continue;
    // first_failed needs a condition that failed, and here each row has one because none holds.
    const term t = r.conditions[rule_table::first_failed(r, values)].on;
    e.above.emplace_back(&r, stands(t, values[static_cast<std::size_t>(t)], s.from, flags));
  }
  return e;
}

}  // namespace

std::string asked(const rule_table::condition& c, flag_names flags) {
  return phrase(c.on, c.holds, flags);
}

explanation explain(const step& s, std::span<const rule_table::row> rules, flag_names flags) {
  // An index at or past the end of the rules marks a step in which none held.
  if (s.fired >= rules.size()) return explain_no_rule(s, rules, flags);
  const rule_table::term_values values = rule_table::values_of(s.from);
  explanation e{&rules[s.fired], {}, {}};
  for (std::size_t at = 0; at < e.fired->condition_count; ++at) {
    const term t = e.fired->conditions[at].on;
    e.held.push_back(stands(t, values[static_cast<std::size_t>(t)], s.from, flags));
  }
  // The rows above it in its table, each with the first condition that failed.
  for (std::size_t index = 0; index < s.fired; ++index) {
    const rule_table::row& above = rules[index];
    // The rules of several tables share one span, so a smaller index alone does not make a row a
    // rival of the fired one.
    if (!rule_table::same_table(above, *e.fired)) continue;
    const term t = above.conditions[rule_table::first_failed(above, values)].on;
    e.above.emplace_back(&above, stands(t, values[static_cast<std::size_t>(t)], s.from, flags));
  }
  return e;
}

std::string flag_changes(const rule_table::row& r, flag_names flags) {
  std::string said;
  for (std::size_t f = 0; f < flags.size(); ++f) {
    // Bit f stands for flags[f]: with two names, sets equal to 2 gives only the second.
    if (((r.sets >> f) & 1U) != 0) said += "; sets " + std::string(flags[f]);
  }
  for (std::size_t f = 0; f < flags.size(); ++f) {
    if (((r.clears >> f) & 1U) != 0) said += "; clears " + std::string(flags[f]);
  }
  return said;
}

std::string why_line(const step& s, std::span<const rule_table::row> rules, flag_names flags) {
  const explanation e = explain(s, rules, flags);
  std::string line = "cycle " + std::to_string(s.cycle) + ": " +
                     (e.fired != nullptr ? std::string(e.fired->name) : "no row holds") + ":";
  for (std::size_t at = 0; at < e.held.size(); ++at)
    line += (at == 0 ? " " : "; ") + e.held[at];
  // flag_changes begins each part with its own separator, so it is joined on as it is.
  if (e.fired != nullptr) line += flag_changes(*e.fired, flags);
  for (const auto& [above, failed] : e.above)
    line += "; not " + std::string(above->name) + ": " + failed;
  return line + "\n";
}

std::string why(const run& r) {
  std::string out;
  for (const step& s : r.steps)
    out += why_line(s, r.rules, r.flags);
  return out;
}

}  // namespace trace
