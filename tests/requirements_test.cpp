// Requirements files read.

#include "requirements.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/rule_table.hpp"
#include "judging.hpp"
#include "process.hpp"
#include "rules_file.hpp"

namespace {

using verify::requirement_kind;

// Reads one file with a line of each kind and checks the fields that kind fills. The checks go by
// index, so they follow the order of the lines in the text: the comment line and the blank line
// yield no requirement, and read[0] is "wait floor 3 <= 40". A line put in or moved shifts the
// indexes below, those of the spans further down included.
TEST(RequirementsTest, EveryKindIsRead) {
  const std::string folder = process::own_folder();
  // The rules file must be on disk before the requirements are read, as two of the lines name it
  // and reading them loads its rows. Its name is looked up beside the path handed to
  // read_requirements; exercise.req itself is not written, since its text is passed in.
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
                                "rows changed from start.rules <= 1\n"
                                "never doorhalf2open_up when door_closing,not going_up # c\n"
                                "same as start.rules\n"
                                "proof holds\n");
  // A fatal check, because the lines below index up to read[10] and would run past the end of a
  // shorter vector.
  ASSERT_EQ(read.size(), 11U);
  const requirement_kind kinds[] = {
      requirement_kind::wait_of_button,       requirement_kind::wait_of_any,
      requirement_kind::wait_without_presses, requirement_kind::rest_within,
      requirement_kind::rest_at_floor,        requirement_kind::fires,
      requirement_kind::never_fires,          requirement_kind::rows_changed,
      requirement_kind::never_when,           requirement_kind::same_as,
      requirement_kind::proof_holds};
  // The array of kinds is as long as the size asserted above, so one index serves both.
  for (std::size_t at = 0; at < read.size(); ++at)
    EXPECT_EQ(read[at].kind, kinds[at]) << read[at].text;
  // The text kept is the requirement alone: the comment after it and the blanks before that
  // comment are gone.
  EXPECT_EQ(read[0].text, "wait floor 3 <= 40");
  EXPECT_EQ(read[0].bit, 3);
  EXPECT_EQ(read[0].bound, 40);
  EXPECT_EQ(read[1].text, "wait any <= 78");
  // Seven floor, six up and six down buttons make 19, numbered from 0, which puts the last at 18.
  EXPECT_EQ(read[2].bit, 18);  // down 6, the last button
  EXPECT_EQ(read[4].floor, 0);
  EXPECT_EQ(read[6].row, "turn_up_for_above");
  EXPECT_EQ(read[7].file, "start.rules");
  EXPECT_EQ(read[7].from.size(), rule_table::program_rows.size());
  EXPECT_EQ(read[7].bound, 1);
  EXPECT_EQ(read[8].text, "never doorhalf2open_up when door_closing,not going_up");
  EXPECT_EQ(read[8].when.fires, rule_table::event::doorhalf2open_up);
  // Fatal again, so that the two conditions are there before they are indexed.
  ASSERT_EQ(read[8].when.condition_count, 2U);
  EXPECT_EQ(read[8].when.conditions[0].on, rule_table::term::door_closing);
  EXPECT_TRUE(read[8].when.conditions[0].holds);
  EXPECT_EQ(read[8].when.conditions[1].on, rule_table::term::going_up);
  // A "not" is stored as holds being false on the plain term, not as a term of its own.
  EXPECT_FALSE(read[8].when.conditions[1].holds);
  EXPECT_EQ(read[9].from.size(), rule_table::program_rows.size());
  // The addresses are compared, not the rows: both requirements look at one loaded copy of
  // start.rules.
  EXPECT_EQ(read[9].from.data(), read[7].from.data()) << "a file named twice is read once";
  // The waits asked for: every button's, for wait any; without it, those named.
  EXPECT_EQ(verify::waits_asked(read), (1U << 19U) - 1);
  // The list without the two kinds that ask for every button's wait, so that what the remaining
  // lines ask for can be seen in the mask.
  std::vector<verify::requirement> named;
  for (const verify::requirement& r : read) {
    if (r.kind != requirement_kind::wait_of_any && r.kind != requirement_kind::proof_holds)
      named.push_back(r);
  }
  // Bit 3 is from "wait floor 3" and bit 18 from "wait down 6 without presses": a wait without
  // presses asks for its button's wait too.
  EXPECT_EQ(verify::waits_asked(named), 1U << 3U | 1U << 18U);
  // The first three of these are the two waits and "rest <= 90"; from the fourth on no requirement
  // names a button, so the mask is empty.
  EXPECT_EQ(verify::waits_asked(std::span(named).subspan(3)), 0U);
  // The whole proof asks every button's wait.
  EXPECT_EQ(verify::waits_asked(std::span(read).subspan(10)), (1U << 19U) - 1);
  // And wait any alone, down 6 too.
  EXPECT_EQ(verify::waits_asked(std::span(read).subspan(1, 1)), (1U << 19U) - 1);
  // Each never ... when and same as is a watch of the proof, in their order.
  const std::vector<verify::watch> watches = verify::watches_of(read);
  // Of the eleven requirements only read[8] and read[9] are watches, so the indexes here are not
  // those of read.
  ASSERT_EQ(watches.size(), 2U);
  // The two kinds of watch are told apart by the other controller's rows: a never ... when has
  // none, a same as carries those of the file it names.
  EXPECT_TRUE(watches[0].other.empty());
  EXPECT_EQ(watches[1].other.size(), rule_table::program_rows.size());
}

// Each case is the text of a file with one fault and the message it must give. The place in a
// message is line and column, both counted from 1: in "wait any < 3" the "<" is the tenth
// character, hence 1:10. Where something is left out, the column is the one just past the text, as
// 1:5 for "rest".
TEST(RequirementsTest, WhatIsNotARequirementIsSaidWhereItStands) {
  struct bad_file {
    const char* text;
    std::string message;
  };
  const std::string folder = process::own_folder();
  // A readable rules file that declares a flag, so that "same as" refuses it for the flag and not
  // for a fault in the file.
  process::write_file(folder + "flagged.rules", "flag express\na: express -> nothing\n");
  const std::string kinds =
      "expected a requirement: wait BUTTON <= N, wait any <= N, wait BUTTON without presses "
      "<= N, rest <= N, rest at FLOOR, fires ROW, never fires ROW, never EVENT when "
      "CONDITION, ..., same as FILE, rows changed from FILE <= N, or proof holds";
  // This file has to exist, or the first of the seventeen "same as" lines would fail on reading it
  // before the limit is reached.
  process::write_file(folder + "own.rules", rules_file::print(rule_table::program_rows));
  std::string seventeen;
  for (int n = 0; n < 17; ++n)
    seventeen += "never nothing when door_open\n";
  // A same as is a watch too: seventeen of them are one too many.
  std::string seventeen_same;
  for (int n = 0; n < 17; ++n)
    seventeen_same += "same as own.rules\n";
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
      {"never motorwinds\n",
       "f.req:1:17: expected 'when' and the conditions, or 'fires' and a row's name"},
      {"never motorwind when door_open\n",
       "f.req:1:7: unknown event 'motorwind': did you mean "
       "'motorwinds'? an event is one of "},
      {"never motorwinds when door_open door_half\n",
       "f.req:1:33: expected ',' and a condition, or the end of the line"},
      {"never motorwinds when door_open, not door_open\n",
       "f.req:1:38: the term 'door_open' is already a condition of this row"},
      {"never motorwinds when express\n", "f.req:1:23: unknown term 'express': a term is one of "},
      {"same as\n", "f.req:1:8: expected a rules file"},
      {"same as flagged.rules\n",
       "f.req:1:9: same as compares with a controller without flags of its own; flagged.rules "
       "declares express"},
      {seventeen.c_str(),
       "f.req:17:1: more than 16 requirements of never ... when and same as: a file holds at "
       "most 16"},
      {seventeen_same.c_str(),
       "f.req:17:1: more than 16 requirements of never ... when and same as: a file holds at "
       "most 16"},
      {"fires\n", "f.req:1:6: expected a row's name"},
      {"proof\n", "f.req:1:6: expected 'holds' after 'proof'"},
      {"proof holds now\n", "f.req:1:13: expected the end of the requirement"},
      {"rows changed from missing.rules <= 1\n",
       "f.req:1:19: cannot read " + folder + "missing.rules: No such file or directory"},
  };
  // The text is handed over directly, so f.req need not exist; only its folder matters, for the
  // rules files the cases name.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      (void)verify::read_requirements(folder + "f.req", c.text);
      // Reached only when the bad text was accepted without an exception.
      ADD_FAILURE() << "read";
    } catch (const rules_file::error& e) {
      // The messages that list the events or the terms are told by their start.
      const std::string message = e.message.substr(folder.size());
      // The message begins with the path of the file, whose folder differs from run to run, so its
      // length is cut off the front before comparing. A folder further inside stays, as in the
      // case of missing.rules. An expected text ending in "one of " is compared only over its own
      // length, leaving out the list that follows.
      if (c.message.ends_with("one of "))
        EXPECT_EQ(message.substr(0, c.message.size()), c.message);
      else
        EXPECT_EQ(message, c.message);
    }
  }
}

// Each wait is judged on its own figure: without presses on the figure without presses,
// not the worst wait, and any wait on every button's, the last one too.
TEST(RequirementsTest, EachWaitIsJudgedOnItsOwnFigure) {
  // The report is filled in by hand and no proof is run, so the figures judged are exactly those
  // set here.
  verify::report proof;
  proof.wait_computed = true;
  // The two figures differ so that one taken for the other shows: against a bound of 35, the 30
  // holds and the 40 fails.
  for (verify::button_service& b : proof.buttons) {
    b.worst_wait = 40;
    b.without_presses = 30;
  }
  const int last = verify::button_count - 1;
  // The name is checked first because the expected reason further down spells it out.
  ASSERT_EQ(verify::button_name(last), "down 6");
  // Only the last button goes over the bound of 60; the others wait 40. A judgement of "wait any"
  // that stopped one button early would find 40 and wrongly hold.
  proof.buttons.at(static_cast<std::size_t>(last)).worst_wait = 70;
  proof.buttons.at(static_cast<std::size_t>(last)).witness = "f\n3\n";
  const std::vector<verify::requirement> read = verify::read_requirements(
      process::own_folder() + "waits.req",
      "wait floor 0 without presses <= 35\nwait floor 0 <= 35\nwait any <= 60\n");
  const std::vector<verify::verdict> verdicts =
      verify::judge(read, proof, rule_table::program_rows);
  ASSERT_EQ(verdicts.size(), 3U);
  EXPECT_EQ(verdicts[0].outcome, verify::outcome::held);
  EXPECT_EQ(verdicts[0].figure, "30");
  EXPECT_EQ(verdicts[1].outcome, verify::outcome::failed);
  EXPECT_EQ(verdicts[1].figure, "40");
  EXPECT_EQ(verdicts[2].outcome, verify::outcome::failed);
  EXPECT_EQ(verdicts[2].figure, "70");
  EXPECT_EQ(verdicts[2].why, "down 6 can wait 70 cycles, more than 60");
  // The verdict carries the witness of the button that gave the figure, unchanged.
  EXPECT_EQ(verdicts[2].session, "f\n3\n");
}

}  // namespace
