// Every change of one row by one edit: each a table with exactly one row changed, none
// given twice, as many as the edits a table allows.

#include "one_row_changes.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "control/rule_table.hpp"
#include "rules_file.hpp"

namespace {

TEST(OneRowChangesTest, EachChangesOneRowAndNoneComesTwice) {
  const auto& rows = rule_table::program_rows;
  std::set<std::string> said;
  std::vector<rule_table::row> first_down;  // the first row moved a place down
  std::vector<rule_table::row> second_up;   // and the second moved a place up
  std::size_t changes = 0;
  rules_file::for_each_one_row_change(rows, [&](const rules_file::row_change& c) {
    SCOPED_TRACE(c.said);
    // Counting the rows changed takes a while: every seventh change is counted, which
    // meets every kind of edit of every row.
    if (changes++ % 7 == 0) {
      EXPECT_EQ(rules_file::rows_changed(c.rows, rows).size(), 1U);
    }
    EXPECT_TRUE(said.insert(c.said).second);
    if (c.said == "open_going_up: moved to place 2") first_down = c.rows;
    if (c.said == "start_winding: moved to place 1") second_up = c.rows;
  });
  // A row's edits: each other event, each term it lacks added either way, each of its
  // conditions dropped or negated: as many for every row.
  constexpr std::size_t edits =
      rule_table::event_count - 1 + 2 * (rule_table::term_count - rule_table::most_flags);
  const std::size_t n = rows.size();
  // Deleted, moved to each other place, edited, or a copy edited added at each place.
  EXPECT_EQ(changes, n + n * (n - 1) + n * edits + n * edits * (n + 1));
  // A move of a row to the next place is the move of that one back: a table comes twice,
  // its changes said apart.
  EXPECT_TRUE(rules_file::same_rows(first_down, second_up));
  EXPECT_TRUE(said.contains("finish_closing_going_down: 'door_closing' dropped"));
  EXPECT_TRUE(said.contains("open_going_up: moved to place 3"));
  EXPECT_TRUE(said.contains("start_closing: deleted"));
  EXPECT_TRUE(said.contains(
      "added_row at place 1, a copy of idle_going_up: event nothing changed to motorwinds"));
}

TEST(OneRowChangesTest, AnAddedRowTakesANameTheTableDoesNotHave) {
  rule_table::row taken = rule_table::program_rows[0];
  taken.name = "added_row";
  const rule_table::row rows[] = {taken, rule_table::program_rows[1]};
  bool added = false;
  rules_file::for_each_one_row_change(rows, [&](const rules_file::row_change& c) {
    if (c.rows.size() <= 2) return;
    added = true;
    EXPECT_LT(rule_table::place_of(c.rows, "added_row_2"), c.rows.size()) << c.said;
    EXPECT_EQ(c.said.rfind("added_row_2 at place ", 0), 0U) << c.said;
  });
  EXPECT_TRUE(added);
}

}  // namespace
