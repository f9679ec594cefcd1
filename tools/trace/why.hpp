#pragma once

// Why each controller step did what it did: the rule the rule table's description picks
// from the state the step began with, the conditions that held with the requests behind
// them, and for each row above it in its table the first condition that failed.

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "run.hpp"

namespace trace {

// The names of the flags of the rules read, flag_1 first.
using flag_names = std::span<const std::string_view>;

// A line per controller step, "cycle N: NAME: ...". The run must have been read with
// keep_steps.
std::string why(const run& r);

// One step explained: its rule, its conditions as they stood (all held), and each row
// above it in its table with the first condition that failed, as it stood. For a step
// in which no rule holds: no rule, the terms that held, and the rows nearest to holding
// (the fewest conditions failed) with the first condition that failed.
struct explanation {
  const rule_table::row* fired;  // nullptr where no rule holds
  std::vector<std::string> held;
  std::vector<std::pair<const rule_table::row*, std::string>> above;
};
explanation explain(const step& s, std::span<const rule_table::row> rules, flag_names flags = {});

// The flags a row sets and clears, as its step's line says them: "; sets express".
std::string flag_changes(const rule_table::row& r, flag_names flags);

// The line of one step.
std::string why_line(const step& s, std::span<const rule_table::row> rules, flag_names flags = {});

// A condition of a rule's path as the rule asks for it: "going up", "no requests above",
// "not express".
std::string asked(const rule_table::condition& c, flag_names flags = {});

}  // namespace trace
