// Requirements files read, and rows counted as changed.

#include "requirements.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/rule_table.hpp"
#include "process.hpp"
#include "rules_file.hpp"

namespace {

using verify::requirement_kind;

TEST(RequirementsTest, EveryKindIsRead) {
  const std::string folder = process::own_folder();
  process::write_file(folder + "start.rules", rules_file::print(rule_table::program_rows));
  const std::vector<verify::requirement> read =
      verify::read_requirements(folder + "exercise.req",
                                "# the exercise\n"
                                "\n"
                                "wait floor 3 <= 40   # a comment\n"
                                "\twait any <= 78\r\n"
                                "wait down 6 without presses <= 79\n"
                                "rest <= 90\n"
                                "rest at floor_0\n"
                                "fires open_going_up\n"
                                "never fires turn_up_for_above\n"
                                "rows changed from start.rules <= 1\n");
  ASSERT_EQ(read.size(), 8U);
  const requirement_kind kinds[] = {
      requirement_kind::wait_of_button,       requirement_kind::wait_of_any,
      requirement_kind::wait_without_presses, requirement_kind::rest_within,
      requirement_kind::rest_at_floor,        requirement_kind::fires,
      requirement_kind::never_fires,          requirement_kind::rows_changed};
  for (std::size_t at = 0; at < read.size(); ++at)
    EXPECT_EQ(read[at].kind, kinds[at]) << read[at].text;
  EXPECT_EQ(read[0].text, "wait floor 3 <= 40");
  EXPECT_EQ(read[0].bit, 3);
  EXPECT_EQ(read[0].bound, 40);
  EXPECT_EQ(read[1].text, "wait any <= 78");
  EXPECT_EQ(read[2].bit, 18);  // down 6, the last button
  EXPECT_EQ(read[4].floor, 0);
  EXPECT_EQ(read[6].row, "turn_up_for_above");
  EXPECT_EQ(read[7].file, "start.rules");
  EXPECT_EQ(read[7].from.size(), rule_table::program_rows.size());
  EXPECT_EQ(read[7].bound, 1);
}

TEST(RequirementsTest, WhatIsNotARequirementIsSaidWhereItStands) {
  struct bad_file {
    const char* text;
    std::string message;
  };
  const std::string kinds =
      "expected a requirement: wait BUTTON <= N, wait any <= N, wait BUTTON without presses "
      "<= N, rest <= N, rest at FLOOR, fires ROW, never fires ROW, or rows changed from FILE "
      "<= N";
  const bad_file cases[] = {
      {"# nothing\n", "f.req: no requirement: a requirements file holds at least one"},
      {"waits any <= 3\n", "f.req:1:1: " + kinds},
      {"wait floor 7 <= 3\n",
       "f.req:1:6: expected 'any' or a button: floor 0 to floor 6, up 0 to up 5, down 1 to down 6"},
      {"wait up 6 <= 3\n",
       "f.req:1:6: expected 'any' or a button: floor 0 to floor 6, up 0 to up 5, down 1 to down 6"},
      {"wait any < 3\n", "f.req:1:10: expected '<=' and the most cycles"},
      {"wait any <= -1\n", "f.req:1:13: expected a number of 0 to 1000000"},
      {"wait any <= 3x\n", "f.req:1:13: expected a number of 0 to 1000000"},
      {"wait any <= 3 4\n", "f.req:1:15: expected the end of the requirement"},
      {"wait up 0 without <= 3\n", "f.req:1:19: expected 'presses' after 'without'"},
      {"rest at floor 0\n", "f.req:1:9: expected a floor, floor_0 to floor_6"},
      {"rest\n", "f.req:1:5: expected '<=' and the most cycles, or 'at' and a floor"},
      {"never open_going_up\n", "f.req:1:7: expected 'fires' after 'never'"},
      {"fires\n", "f.req:1:6: expected a row's name"},
      {"rows changed from missing.rules <= 1\n",
       "f.req:1:19: cannot read missing.rules: No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      (void)verify::read_requirements("f.req", c.text);
      ADD_FAILURE() << "read";
    } catch (const rules_file::error& e) {
      EXPECT_EQ(e.message, c.message);
    }
  }
}

// A row added, deleted, changed (its conditions, its event or a flag it changes) or moved
// out of the order the others keep is a row changed; sentences and flags' names are not.
TEST(RequirementsTest, RowsChangedAreCountedByName) {
  const rules_file::table from =
      rules_file::read("from", "a: going_up -> nothing\nb: -> motorwinds\nc: -> nothing\n");
  struct change_case {
    const char* name;
    const char* text;
    std::vector<std::string> changed;
  };
  const change_case cases[] = {
      {"the same, with sentences",
       "# a\na: going_up -> nothing\n# b\nb: -> motorwinds\nc: -> nothing\n",
       {}},
      {"a condition", "a: not going_up -> nothing\nb: -> motorwinds\nc: -> nothing\n", {"a"}},
      {"an event", "a: going_up -> nothing\nb: -> motorunwinds\nc: -> nothing\n", {"b"}},
      {"a flag set",
       "flag x\na: going_up -> nothing, set x\nb: -> motorwinds\nc: -> nothing\n",
       {"a"}},
      {"a row added",
       "a: going_up -> nothing\nb: -> motorwinds\nd: -> nothing\nc: -> nothing\n",
       {"d"}},
      {"a row deleted", "a: going_up -> nothing\nc: -> nothing\n", {"b"}},
      {"a row moved", "b: -> motorwinds\na: going_up -> nothing\nc: -> nothing\n", {"a"}},
      {"a row renamed", "a: going_up -> nothing\nbb: -> motorwinds\nc: -> nothing\n", {"bb", "b"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const rules_file::table now = rules_file::read("now", c.text);
    EXPECT_EQ(verify::rows_changed(now.rows, from.rows), c.changed);
  }
}

}  // namespace
