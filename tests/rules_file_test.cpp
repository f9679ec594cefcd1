// Rules files read and written: the program's own rules read back are its controller,
// and a file that is not a rules file is said in one line that names its place.

#include "rules_file.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/rule_table.hpp"

namespace {

// Prints the built-in rows, reads them back and prints them again. Equal rows show that reading
// loses nothing of what same_rows compares, sentences included; equal text shows that a second
// printing changes nothing. The layout is then checked on the first printing.
TEST(RulesFileTest, TheProgramsRulesReadBackAreTheProgramsRules) {
  const std::string printed = rules_file::print(rule_table::program_rows);
  const rules_file::table read = rules_file::read("own.rules", printed);
  EXPECT_TRUE(rules_file::same_rows(read.rows, rule_table::program_rows));
  EXPECT_EQ(rules_file::print(read.rows), printed);
  // The five tables stand as comment lines, and each sentence above its row.
  EXPECT_NE(printed.find("\n# == motor stopped, door half and closing ==\n\n"
                         "# the closing door opens again, for a request here going up\n"
                         "reopen_going_up: not motor_running, door_half, door_closing, going_up, "
                         "request_here_up -> doorhalf2open_up\n"),
            std::string::npos)
      << printed;
  // Each table's heading once, before its first row.
  std::size_t headings = 0;
  // Counts by searching on from one character past the last find. The pattern starts with a
  // newline, so a heading on the very first line would not be counted.
  for (std::size_t at = printed.find("\n# == "); at != std::string::npos;
       at = printed.find("\n# == ", at + 1))
    ++headings;
  EXPECT_EQ(headings, rule_table::table_count);
}

// One text with the loosest layout a row may have: no blanks around ":" and "->", tabs for blanks,
// blanks before a colon or a comma, and lines ending in a carriage return. The fields checked
// below must come out as if it had been written neatly.
TEST(RulesFileTest, WhatARowMayHold) {
  const rules_file::table t =
      rules_file::read("mine.rules",
                       "  # blanks and comments anywhere\n"
                       "\n"
                       "# waits\r\n"
                       "always_idle:->nothing   # a row of no condition\n"
                       "\t# shut the door\r\t \n"
                       "shut :  not\tmotor_running ,door_open->  dooropen2half\n");
  // Fatal, as both rows are indexed below; the comment lines and the blank line make no row.
  ASSERT_EQ(t.rows.size(), 2U);
  EXPECT_EQ(t.rows[0].name, "always_idle");
  EXPECT_EQ(t.rows[0].condition_count, 0U);
  EXPECT_EQ(t.rows[0].fires, rule_table::event::nothing);
  // The sentence is the comment line directly above the row, without its carriage return. The
  // first comment of the file is kept out by the blank line, and the comment at the end of the row
  // is not taken either.
  EXPECT_EQ(t.rows[0].sentence, "waits");
  EXPECT_EQ(t.rows[1].name, "shut");
  ASSERT_EQ(t.rows[1].condition_count, 2U);
  // Conditions keep the order they are written in, and the tab after "not" separates it from its
  // term just as a blank does.
  EXPECT_EQ(t.rows[1].conditions[0].on, rule_table::term::motor_running);
  EXPECT_FALSE(t.rows[1].conditions[0].holds);
  EXPECT_EQ(t.rows[1].conditions[1].on, rule_table::term::door_open);
  EXPECT_TRUE(t.rows[1].conditions[1].holds);
  EXPECT_EQ(t.rows[1].fires, rule_table::event::dooropen2half);
  // A carriage return before the blanks that end a comment goes with them: written again
  // and read back, the sentence is the same.
  EXPECT_EQ(t.rows[1].sentence, "shut the door");
  EXPECT_TRUE(
      rules_file::same_rows(rules_file::read("again", rules_file::print(t.rows)).rows, t.rows));

  // A blank line parts a comment from the row below it: the row has no sentence.
  const rules_file::table parted = rules_file::read("f", "# a note\n\na: -> nothing\n");
  EXPECT_EQ(parted.rows.at(0).sentence, "");
}

// The floor, the nearest call and a file's own flags: read, and written back the same.
TEST(RulesFileTest, FlagsAndTheTermsOfTheFloorAndTheNearestCall) {
  // Two flags are declared and then a row named "flag", which the colon after the word tells from
  // a declaration. The rows after it use the flags as a condition, a set and a clear.
  const rules_file::table t = rules_file::read("mine.rules",
                                               "flag express\n"
                                               "flag\tfull  # a comment after a flag\n"
                                               "flag: -> nothing\n"
                                               "go: floor_0, not floor_6, nearer_above, not "
                                               "nearer_below, express -> motorwinds, set full, "
                                               "clear express\n"
                                               "home: not full -> nothing ,set express\n");
  // Flags are kept in the order declared, and that order gives them their terms and bits: express
  // is flag_1 and bit 0, full is flag_2 and bit 1.
  ASSERT_EQ(t.flags.size(), 2U);
  EXPECT_EQ(t.flags[0], "express");
  EXPECT_EQ(t.flags[1], "full");
  ASSERT_EQ(t.rows.size(), 3U);
  EXPECT_EQ(t.rows[0].name, "flag");  // a row may still be named so
  const rule_table::row& go = t.rows[1];
  // Fatal, because the loop below reads five conditions.
  ASSERT_EQ(go.condition_count, 5U);
  using enum rule_table::term;
  const rule_table::condition expected[] = {{floor_0, true},
                                            {floor_6, false},
                                            {nearer_above, true},
                                            {nearer_below, false},
                                            {flag_1, true}};
  for (std::size_t at = 0; at < 5; ++at) {
    EXPECT_EQ(go.conditions[at].on, expected[at].on) << at;
    EXPECT_EQ(go.conditions[at].holds, expected[at].holds) << at;
  }
  // Sets and clears are masks of flags: "set full" is bit 1, so 2, and "clear express" is bit 0,
  // so 1.
  EXPECT_EQ(go.sets, 2U);
  EXPECT_EQ(go.clears, 1U);
  EXPECT_EQ(t.rows[2].conditions[0].on, flag_2);
  EXPECT_EQ(t.rows[2].sets, 1U);
  // Starting from express alone, 0b01, the row clears bit 0 and sets bit 1, which leaves 0b10.
  EXPECT_EQ(rule_table::flags_after(go, 0b01), 0b10);
  // The row home sets express and clears nothing, so the flag already up stays: 0b10 becomes 0b11.
  EXPECT_EQ(rule_table::flags_after(t.rows[2], 0b10), 0b11);

  // The names are passed along with the rows, because a row holds only flag_1 or a bit, and the
  // text needs the name the file gave it.
  const std::string printed = rules_file::print(t.rows, t.flags);
  EXPECT_NE(printed.find("\nflag express\nflag full\n"), std::string::npos) << printed;
  EXPECT_NE(printed.find("go: floor_0, not floor_6, nearer_above, not nearer_below, express -> "
                         "motorwinds, set full, clear express\n"),
            std::string::npos)
      << printed;
  const rules_file::table again = rules_file::read("again", printed);
  EXPECT_TRUE(rules_file::same_rows(again.rows, t.rows));
  EXPECT_EQ(again.flags, t.flags);
  // A row that changes a flag otherwise is another row.
  rules_file::table other = rules_file::read("other", printed);
  // Only the clear mask of the row go is altered, on a freshly read copy, so nothing else can
  // account for the difference.
  other.rows[1].clears = 0;
  EXPECT_FALSE(rules_file::same_rows(other.rows, t.rows));
}

// Two tables are one controller only when every part of every row is the same.
TEST(RulesFileTest, SameRowsTellsEveryDifference) {
  // The base has a sentence, a plain condition, a negated one and an event, so that each text
  // below can differ from it in a single part.
  const std::string base = "# s\na: going_up, not door_open -> motorwinds\n";
  const rules_file::table a = rules_file::read("a", base);
  EXPECT_TRUE(rules_file::same_rows(a.rows, rules_file::read("b", base).rows));
  const char* const others[] = {
      "# s\nb: going_up, not door_open -> motorwinds\n",                 // the name
      "# t\na: going_up, not door_open -> motorwinds\n",                 // the sentence
      "# s\na: going_up, not door_open -> motorunwinds\n",               // the event
      "# s\na: going_up -> motorwinds\n",                                // a condition fewer
      "# s\na: going_up, not door_open, door_half -> motorwinds\n",      // one more
      "# s\na: going_up, door_open -> motorwinds\n",                     // a condition negated
      "# s\na: going_up, not door_half -> motorwinds\n",                 // another term
      "# s\na: going_up, not door_open -> motorwinds\nb: -> nothing\n",  // a row more
  };
  for (const char* other : others) {
    const rules_file::table b = rules_file::read("b", other);
    EXPECT_FALSE(rules_file::same_rows(a.rows, b.rows)) << other;
    // Asked both ways round, since some of the texts have a condition or a row more or fewer: a
    // comparison that went only by the length of its first table could miss what the second has
    // beyond it.
    EXPECT_FALSE(rules_file::same_rows(b.rows, a.rows)) << other;
  }
}

// The error is thrown with its message ready to print, and names the path and the system's reason;
// the caller decides what to do with it.
TEST(RulesFileTest, AFileThatCannotBeReadIsAnErrorForTheCallerToSay) {
  try {
    (void)rules_file::load("/nonexistent/mine.rules");
    ADD_FAILURE() << "loaded";
  } catch (const rules_file::error& e) {
    EXPECT_EQ(e.message, "cannot read /nonexistent/mine.rules: No such file or directory");
  }
}

// Each case is a text with a fault and the whole message expected, under the file name "f". The
// place is line and column counted from 1: in "a: going_up, lift_full -> nothing" the unknown term
// starts at the fourteenth character, hence f:1:14. Faults of the file as a whole, such as no row
// or too large a size, name no place.
TEST(RulesFileTest, AFileThatIsNotARulesFileIsSaidInOneLine) {
  // The endings that many messages share. They must follow the terms and events the program knows,
  // in the same order, so a term or event added there has to be added here.
  const std::string terms =
      ": a term is one of motor_running, door_open, door_half, door_closed, door_closing, "
      "going_up, request_here_up, request_here_down, request_above, request_below, "
      "other_way_here, floor_0 to floor_6, nearer_above, nearer_below, or not TERM";
  const std::string events =
      ": an event is one of nothing, doorclosed2half_up, doorclosed2half_down, "
      "doorhalf2open_up, doorhalf2open_down, dooropen2half, doorhalf2closed, motorwinds, "
      "motorunwinds, motorstopsserverequest, motorstopsnorequest, "
      "changesdirectionup_currentfloor, changesdirectionup_upfloor, "
      "changesdirectiondown_currentfloor, changesdirectiondown_downfloor";
  struct bad_file {
    const char* name;
    std::string text;
    std::string message;
  };
  // Some cases lean on exact sizes. The long line is a "#" and 4,096 more bytes, so column 4097 is
  // the first past the limit, and the large file is one byte over. The hints after "did you mean"
  // replace the colon opening of the shared lists, so it is cut off there; with a flag declared,
  // its name goes in before "or not TERM". The byte order mark is a literal of its own because the
  // "a" after it would otherwise be read as one more hexadecimal digit.
  const bad_file cases[] = {
      {"no row", "# only a comment\n\n",
       "f: no row: a rules file holds at least one row, NAME: "
       "CONDITION, ... -> EVENT"},
      {"an empty file", "",
       "f: no row: a rules file holds at least one row, NAME: CONDITION, "
       "... -> EVENT"},
      {"an unknown term", "a: going_up, lift_full -> nothing\n",
       "f:1:14: unknown term 'lift_full'" + terms},
      {"a term after not, unknown", "a: not  going_sideways -> nothing\n",
       "f:1:9: unknown term 'going_sideways'" + terms},
      {"not and no term", "a: not -> nothing\n", "f:1:8: expected a term" + terms},
      // "not" with no blank after it is a word of its own, not the negation.
      {"not joined to what follows", "a: not,going_up -> nothing\n",
       "f:1:4: unknown term 'not'" + terms},
      {"a term spelled as a phrase", "a: motor running -> nothing\n",
       "f:1:4: unknown term 'motor'" + terms},
      {"an unknown event", "\na: going_up -> motorflies\n",
       "f:2:16: unknown event 'motorflies'" + events},
      // A word near a known one is taken for a slip of the keys.
      {"a term misspelt", "a: door_opn -> nothing\n",
       "f:1:4: unknown term 'door_opn': did you mean 'door_open'? a term is one of " +
           terms.substr(std::string_view(": a term is one of ").size())},
      {"an event misspelt", "a: -> motorwind\n",
       "f:1:7: unknown event 'motorwind': did you mean 'motorwinds'? an event is one of " +
           events.substr(std::string_view(": an event is one of ").size())},
      {"not twice", "a: not not going_up -> nothing\n",
       "f:1:8: 'not' twice: a condition is a term or not TERM, and not not TERM is the term"},
      {"a byte order mark",
       "\xEF\xBB\xBF"
       "a: -> nothing\n",
       "f:1:1: a byte order mark: a rules file is plain text; save it without one"},
      {"a tab inside a name", "open_going\tup: -> nothing\n",
       "f:1:11: a tab inside the rule's name: a name is one identifier, such as open_going_up"},
      {"a blank inside a name", "open going_up: -> nothing\n",
       "f:1:5: a blank inside the rule's name: a name is one identifier, such as open_going_up"},
      {"no event", "a: going_up ->\n", "f:1:15: expected an event" + events},
      {"a row without ->", "a: going_up, door_open\n",
       "f:1:23: a row without '->': expected ',' or '->' and the event"},
      {"no name", ": going_up -> nothing\n",
       "f:1:1: expected a rule's name, an identifier such as open_going_up"},
      {"a name of capitals", "Open: going_up -> nothing\n",
       "f:1:1: expected a rule's name, an identifier such as open_going_up"},
      {"no colon", "a going_up -> nothing\n", "f:1:3: expected ':' after the rule's name"},
      {"a name given twice", "a: -> nothing\n# again\nb: -> nothing\na: going_up -> nothing\n",
       "f:4:1: the name 'a' is already the name of the row on line 1"},
      {"a term twice", "a: going_up, door_open, not going_up -> nothing\n",
       "f:1:29: the term 'going_up' is already a condition of this row"},
      {"something after the event", "a: -> nothing nothing\n",
       "f:1:15: expected the end of the row after its event"},
      {"a line too long", "a: -> nothing\n#" + std::string(4096, 'x') + "\n",
       "f:2:4097: a line of more than 4,096 bytes"},
      {"a file too large", std::string(rules_file::largest_file + 1, '\n'),
       "f: a rules file of more than 1 MiB"},
      // Flags.
      {"a flag not declared", "a: -> nothing, set express\n",
       "f:1:20: unknown flag 'express': this file declares no flag; declare one above its rows "
       "with 'flag NAME'"},
      {"a flag misspelt", "flag express\nflag full\na: -> nothing, clear expres\n",
       "f:3:22: unknown flag 'expres': a flag is one of express, full"},
      {"a flag as an unknown term", "flag express\na: expres -> nothing\n",
       "f:2:4: unknown term 'expres': did you mean 'express'? a term is one of " +
           terms.substr(std::string_view(": a term is one of ").size(),
                        terms.size() - std::string_view(": a term is one of ").size() -
                            std::string_view(", or not TERM").size()) +
           ", express, or not TERM"},
      {"a flag set twice", "flag x\na: -> nothing, set x, clear x\n",
       "f:2:29: the flag 'x' is already set or cleared by this row"},
      {"a change that is not set or clear", "flag x\na: -> nothing, toggle x\n",
       "f:2:16: expected 'set FLAG' or 'clear FLAG' after the event"},
      {"set without its flag", "flag x\na: -> nothing, set\n",
       "f:2:19: expected a blank and a flag after 'set'"},
      {"something after the changes", "flag x\na: -> nothing, set x x\n",
       "f:2:22: expected ', set FLAG', ', clear FLAG' or the end of the row"},
      {"a flag declared twice", "flag x\nflag x\na: -> nothing\n",
       "f:2:6: the flag 'x' is already declared"},
      {"a flag named as a term", "flag floor_0\na: -> nothing\n",
       "f:1:6: 'floor_0' is a word of the rules: a flag needs a name of its own"},
      {"a flag named as an event", "flag nothing\na: -> nothing\n",
       "f:1:6: 'nothing' is a word of the rules: a flag needs a name of its own"},
      {"a flag below the rows", "a: -> nothing\nflag x\n",
       "f:2:6: a flag is declared above the rows, before the first"},
      {"a fifth flag", "flag a\nflag b\nflag c\nflag d\nflag e\nr: -> nothing\n",
       "f:5:6: a fifth flag: a rules file declares at most 4"},
      {"a flag without a name", "flag \na: -> nothing\n",
       "f:1:6: expected a flag's name, an identifier such as express"},
  };
  // The try stands inside the loop, so one case that fails does not keep the later ones from
  // running.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      (void)rules_file::read("f", c.text);
      ADD_FAILURE() << "read";
    } catch (const rules_file::error& e) {
      // The message is compared whole, so a change of wording or of a column shows here.
      EXPECT_EQ(e.message, c.message);
    }
  }
}

// The limit is as many rows as eleven terms, each true or false, have combinations: 2 to the power
// of 11 is 2,048.
TEST(RulesFileTest, AtMostSoManyRows) {
  std::string text;
  for (std::size_t row = 0; row <= rule_table::most_rows; ++row)
    text += "r" + std::to_string(row) + ": -> nothing\n";
  try {
    (void)rules_file::read("f", text);
    ADD_FAILURE() << "read";
  } catch (const rules_file::error& e) {
    EXPECT_EQ(e.message,
              "f:2049:1: more than 2,048 rows: a rules file holds at most 2,048, as many as the "
              "program's terms have combinations");
  }
}

// A row added, deleted, changed (its conditions, its event or a flag it changes) or moved
// out of the order the others keep is a row changed; sentences and flags' names are not.
TEST(RulesFileTest, RowsChangedAreCountedByName) {
  // The table the others are measured against: three rows, with two conditions on the first, so
  // that a condition can be moved, negated or dropped.
  const rules_file::table from = rules_file::read(
      "from", "a: going_up, not door_open -> nothing\nb: -> motorwinds\nc: -> nothing\n");
  struct change_case {
    const char* name;
    const char* text;
    std::vector<std::string> changed;
  };
  // The expected names come in the order they are reported: rows of the new table first, then
  // those it no longer has, so renaming b to bb gives bb and then b. Where a and b change places
  // only a is named, since b and c still stand in their old order.
  const change_case cases[] = {
      {"the same, with sentences",
       "# a\na: going_up, not door_open -> nothing\n# b\nb: -> motorwinds\nc: -> nothing\n",
       {}},
      {"the conditions in another order",
       "a: not door_open, going_up -> nothing\nb: -> motorwinds\nc: -> nothing\n",
       {}},
      {"a condition",
       "a: not going_up, not door_open -> nothing\nb: -> motorwinds\nc: -> nothing\n",
       {"a"}},
      {"a condition dropped", "a: going_up -> nothing\nb: -> motorwinds\nc: -> nothing\n", {"a"}},
      {"an event",
       "a: going_up, not door_open -> nothing\nb: -> motorunwinds\nc: -> nothing\n",
       {"b"}},
      {"a flag set",
       "flag x\na: going_up, not door_open -> nothing, set x\nb: -> motorwinds\nc: -> nothing\n",
       {"a"}},
      {"a row added",
       "a: going_up, not door_open -> nothing\nb: -> motorwinds\nd: -> nothing\nc: -> nothing\n",
       {"d"}},
      {"a row deleted", "a: going_up, not door_open -> nothing\nc: -> nothing\n", {"b"}},
      {"a row moved",
       "b: -> motorwinds\na: going_up, not door_open -> nothing\nc: -> nothing\n",
       {"a"}},
      {"a row renamed",
       "a: going_up, not door_open -> nothing\nbb: -> motorwinds\nc: -> nothing\n",
       {"bb", "b"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const rules_file::table now = rules_file::read("now", c.text);
    // The new table goes first and the one it is compared with second; the other way round, the
    // renamed row would give its two names in the opposite order.
    EXPECT_EQ(rules_file::rows_changed(now.rows, from.rows), c.changed);
  }
}

}  // namespace
