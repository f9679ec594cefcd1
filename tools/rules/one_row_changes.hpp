#pragma once

// Every table that one edit of one row, as a learner makes it, gives: a row deleted, moved
// to another place, its event changed, or one of its conditions added, dropped or negated;
// or a row added, a copy of one with one of those edits, at any place. A row added is
// named added_row (added_row_2 and so on where the table holds one).

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "control/rule_table.hpp"

namespace rules_file {

struct row_change {
  std::vector<rule_table::row> rows;  // the table changed
  std::string said;                   // "finish_closing_going_down: 'door_closing' dropped"
};

// Calls each with every change of the rows, in a fixed order: by the row changed, in the
// table's order, and by the edit.
void for_each_one_row_change(std::span<const rule_table::row> rows,
                             const std::function<void(const row_change&)>& each);

}  // namespace rules_file
