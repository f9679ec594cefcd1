/*
 * Checks the controller one step at a time and over whole rides, comparing the rule chosen, the
 * line written and the complete state afterwards. The state is shared by the program:
 * snapshot::put_into_program sets it, the step runs inside fixture::run, and snapshot::of_program
 * reads it back. The rule table is shared too, so a test that calls controller_package::follow
 * with other rows has to put program_rows back. The rides add elevator_package::cabin after each
 * controller step, because the controller alone does not change the floor.
 */
#include "control/controller_package.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <regex>
#include <string>

#include "actors/elevator_package.hpp"
#include "control/program_snapshot.hpp"
#include "fixture.hpp"
#include "model/elevator.hpp"

namespace {

using namespace fixture::values;  // NOLINT(google-build-using-namespace)
using fixture::at;

// These strings are copied into step_cases during start-up, in the order of definition within this
// file. They have to stand above the table, or its rows would copy strings that are not yet
// constructed.
const std::string opens_half_up = "=Controller= Door opens from Closed to Half (while going up)\n";
const std::string opens_half_down =
    "=Controller= Door opens from Closed to Half (while going down)\n";
const std::string opens_up = "=Controller= Door opens from Half to Open (while going up)\n";
const std::string opens_down = "=Controller= Door opens from Half to Open (while going down)\n";
// The closing lines do not tell the direction, so finish_closing_going_up and
// finish_closing_going_down write the same text. Only the rule name tells them apart, which is one
// reason the cases check the name as well as the line.
const std::string closes_half = "=Controller= Door closes from Open to Half\n";
const std::string closes = "=Controller= Door closes from Half to Closed\n";
const std::string winds = "=Controller= Motor starts winding\n";
const std::string unwinds = "=Controller= Motor starts unwinding\n";
const std::string turns_down = "=Controller= Changes direction to DOWN\n";
const std::string turns_up = "=Controller= Changes direction to UP\n";
// The two stop lines give the reason. With the cabin at 3 going up, floor button 3 or up button 3
// gives this one; with only down button 3 pressed and nothing above, the motor stops with the line
// below instead.
const std::string stops_to_serve = "=Controller= Motor stops to serve requests\n";
const std::string stops_at_end = "=Controller= Motor stops (no more requests)\n";

// One step of the controller. In at(), the values are floor, direction, motor and door, then the
// pressed floor, up and down buttons as strings of digits, then door_closing. So at(3, UP,
// STOPPED, CLOSED, "35", "", "1", true) is a closed cabin at 3 with floor buttons 3 and 5 and down
// button 1 pressed.
struct step_case {
  const char* name;
  snapshot::state before;
  // Several requests may be pending, and the name shows which one wins. For a stopped, closed
  // cabin going up the order is: serve this floor, go on up, turn for the down button here, turn
  // for a request below. At 3 with floor button 5 and down button 3, start_winding is chosen and
  // the down button waits.
  std::string_view chosen;
  // Empty for the rules that leave the state as it is, such as idle_going_up and keep_winding.
  std::string line;
  // A step makes one move at a time: turning changes the direction but leaves the motor stopped,
  // and stopping leaves the door closed. Opening going up clears the floor and up buttons of this
  // floor and keeps the down button; going down it clears the floor and down buttons and keeps the
  // up button. Half opening sets door_closing to false, and starting to close sets it to true
  // without clearing a button.
  snapshot::state after;
};

// clang-format off
const step_case step_cases[] = {
  // Motor stopped, door closed, going up.
  {"serve the floor button here", at(3, UP, STOPPED, CLOSED, "3", "", "", true),
   "open_going_up", opens_half_up, at(3, UP, STOPPED, HALF, "", "", "", false)},
  {"serve the up button here, the down button stays", at(3, UP, STOPPED, CLOSED, "", "3", "3", true),
   "open_going_up", opens_half_up, at(3, UP, STOPPED, HALF, "", "", "3", false)},
  {"serving here beats going on", at(3, UP, STOPPED, CLOSED, "35", "", "1", true),
   "open_going_up", opens_half_up, at(3, UP, STOPPED, HALF, "5", "", "1", false)},
  {"only floor button 6 opens going up at 6", at(6, UP, STOPPED, CLOSED, "6", "", "6", true),
   "open_going_up", opens_half_up, at(6, UP, STOPPED, HALF, "", "", "6", false)},
  {"a down button above starts winding", at(0, UP, STOPPED, CLOSED, "", "", "3", true),
   "start_winding", winds, at(0, UP, WINDING, CLOSED, "", "", "3", true)},
  {"going on beats turning for the down button here", at(3, UP, STOPPED, CLOSED, "5", "", "3", false),
   "start_winding", winds, at(3, UP, WINDING, CLOSED, "5", "", "3", false)},
  {"an up button above starts winding", at(0, UP, STOPPED, CLOSED, "", "5", "", false),
   "start_winding", winds, at(0, UP, WINDING, CLOSED, "", "5", "", false)},
  {"the down button here turns down", at(3, UP, STOPPED, CLOSED, "", "", "3", true),
   "turn_down_for_here", turns_down, at(3, DOWN, STOPPED, CLOSED, "", "", "3", true)},
  {"the button here beats requests below", at(3, UP, STOPPED, CLOSED, "1", "", "3", true),
   "turn_down_for_here", turns_down, at(3, DOWN, STOPPED, CLOSED, "1", "", "3", true)},
  {"down button 6 at 6 turns down", at(6, UP, STOPPED, CLOSED, "", "", "6", true),
   "turn_down_for_here", turns_down, at(6, DOWN, STOPPED, CLOSED, "", "", "6", true)},
  {"a floor button below turns down", at(3, UP, STOPPED, CLOSED, "1", "", "", true),
   "turn_down_for_below", turns_down, at(3, DOWN, STOPPED, CLOSED, "1", "", "", true)},
  {"an up button below turns down", at(3, UP, STOPPED, CLOSED, "", "0", "", true),
   "turn_down_for_below", turns_down, at(3, DOWN, STOPPED, CLOSED, "", "0", "", true)},
  {"nothing pressed going up", at(3, UP, STOPPED, CLOSED, "", "", "", true),
   "idle_going_up", "", at(3, UP, STOPPED, CLOSED, "", "", "", true)},
  {"idle at 0 going up", at(0, UP, STOPPED, CLOSED, "", "", "", false),
   "idle_going_up", "", at(0, UP, STOPPED, CLOSED, "", "", "", false)},
  // Motor stopped, door closed, going down.
  {"serve the down button here, the up button stays", at(3, DOWN, STOPPED, CLOSED, "", "3", "3", true),
   "open_going_down", opens_half_down, at(3, DOWN, STOPPED, HALF, "", "3", "", false)},
  {"serve the floor button here going down", at(3, DOWN, STOPPED, CLOSED, "3", "", "", true),
   "open_going_down", opens_half_down, at(3, DOWN, STOPPED, HALF, "", "", "", false)},
  {"only floor button 0 opens going down at 0", at(0, DOWN, STOPPED, CLOSED, "0", "0", "", true),
   "open_going_down", opens_half_down, at(0, DOWN, STOPPED, HALF, "", "0", "", false)},
  {"a floor button below starts unwinding", at(5, DOWN, STOPPED, CLOSED, "0", "", "", true),
   "start_unwinding", unwinds, at(5, DOWN, UNWINDING, CLOSED, "0", "", "", true)},
  {"going on beats turning for the up button here", at(3, DOWN, STOPPED, CLOSED, "", "03", "", true),
   "start_unwinding", unwinds, at(3, DOWN, UNWINDING, CLOSED, "", "03", "", true)},
  {"a down button below starts unwinding", at(3, DOWN, STOPPED, CLOSED, "", "", "1", true),
   "start_unwinding", unwinds, at(3, DOWN, UNWINDING, CLOSED, "", "", "1", true)},
  {"the up button here turns up", at(3, DOWN, STOPPED, CLOSED, "", "3", "", true),
   "turn_up_for_here", turns_up, at(3, UP, STOPPED, CLOSED, "", "3", "", true)},
  {"the up button here beats requests above", at(3, DOWN, STOPPED, CLOSED, "5", "3", "", true),
   "turn_up_for_here", turns_up, at(3, UP, STOPPED, CLOSED, "5", "3", "", true)},
  {"up button 0 at 0 turns up", at(0, DOWN, STOPPED, CLOSED, "", "0", "", true),
   "turn_up_for_here", turns_up, at(0, UP, STOPPED, CLOSED, "", "0", "", true)},
  {"a down button above turns up", at(3, DOWN, STOPPED, CLOSED, "", "", "5", true),
   "turn_up_for_above", turns_up, at(3, UP, STOPPED, CLOSED, "", "", "5", true)},
  {"a floor button above turns up", at(0, DOWN, STOPPED, CLOSED, "6", "", "", false),
   "turn_up_for_above", turns_up, at(0, UP, STOPPED, CLOSED, "6", "", "", false)},
  {"nothing pressed going down", at(3, DOWN, STOPPED, CLOSED, "", "", "", true),
   "idle_going_down", "", at(3, DOWN, STOPPED, CLOSED, "", "", "", true)},
  {"idle at 6 going down", at(6, DOWN, STOPPED, CLOSED, "", "", "", true),
   "idle_going_down", "", at(6, DOWN, STOPPED, CLOSED, "", "", "", true)},
  // Motor stopped, door half and closing.
  {"a closing door reopens for the floor button", at(3, UP, STOPPED, HALF, "3", "", "3", true),
   "reopen_going_up", opens_up, at(3, UP, STOPPED, OPEN, "", "", "3", true)},
  {"a closing door reopens for the up button", at(3, UP, STOPPED, HALF, "", "3", "", true),
   "reopen_going_up", opens_up, at(3, UP, STOPPED, OPEN, "", "", "", true)},
  {"the down button here does not reopen going up", at(3, UP, STOPPED, HALF, "", "", "3", true),
   "finish_closing_going_up", closes, at(3, UP, STOPPED, CLOSED, "", "", "3", true)},
  {"a closing door reopens for the down button", at(3, DOWN, STOPPED, HALF, "", "", "3", true),
   "reopen_going_down", opens_down, at(3, DOWN, STOPPED, OPEN, "", "", "", true)},
  {"the up button here does not reopen going down", at(3, DOWN, STOPPED, HALF, "4", "3", "2", true),
   "finish_closing_going_down", closes, at(3, DOWN, STOPPED, CLOSED, "4", "3", "2", true)},
  // Motor stopped, door half and opening: it opens fully whatever is pressed.
  {"an opening door opens going up", at(3, UP, STOPPED, HALF, "", "", "", false),
   "finish_opening_going_up", opens_up, at(3, UP, STOPPED, OPEN, "", "", "", false)},
  {"an opening door clears again", at(3, UP, STOPPED, HALF, "3", "3", "3", false),
   "finish_opening_going_up", opens_up, at(3, UP, STOPPED, OPEN, "", "", "3", false)},
  {"an opening door opens going down", at(3, DOWN, STOPPED, HALF, "3", "3", "3", false),
   "finish_opening_going_down", opens_down, at(3, DOWN, STOPPED, OPEN, "", "3", "", false)},
  // Motor stopped, door open: it starts closing whatever is pressed.
  {"an open door closes going up", at(3, UP, STOPPED, OPEN, "3", "3", "3", false),
   "start_closing", closes_half, at(3, UP, STOPPED, HALF, "3", "3", "3", true)},
  {"an open door closes going down", at(0, DOWN, STOPPED, OPEN, "", "", "", true),
   "start_closing", closes_half, at(0, DOWN, STOPPED, HALF, "", "", "", true)},
  // Motor running.
  {"stop for the floor button going up", at(3, UP, WINDING, CLOSED, "3", "", "", false),
   "stop_to_serve_going_up", stops_to_serve, at(3, UP, STOPPED, CLOSED, "3", "", "", false)},
  {"stop for the up button going up", at(3, UP, WINDING, CLOSED, "", "3", "", true),
   "stop_to_serve_going_up", stops_to_serve, at(3, UP, STOPPED, CLOSED, "", "3", "", true)},
  {"serving beats stopping at the end", at(6, UP, WINDING, CLOSED, "6", "", "", true),
   "stop_to_serve_going_up", stops_to_serve, at(6, UP, STOPPED, CLOSED, "6", "", "", true)},
  {"the down button here is the end going up", at(3, UP, WINDING, CLOSED, "", "", "3", true),
   "stop_at_end_going_up", stops_at_end, at(3, UP, STOPPED, CLOSED, "", "", "3", true)},
  {"nothing above at the top", at(6, UP, WINDING, CLOSED, "", "", "6", true),
   "stop_at_end_going_up", stops_at_end, at(6, UP, STOPPED, CLOSED, "", "", "6", true)},
  {"pass a down button with requests above", at(3, UP, WINDING, CLOSED, "", "", "35", true),
   "keep_winding", "", at(3, UP, WINDING, CLOSED, "", "", "35", true)},
  {"stop for the down button going down", at(3, DOWN, UNWINDING, CLOSED, "", "", "3", true),
   "stop_to_serve_going_down", stops_to_serve, at(3, DOWN, STOPPED, CLOSED, "", "", "3", true)},
  {"the up button here is the end going down", at(3, DOWN, UNWINDING, CLOSED, "", "3", "", true),
   "stop_at_end_going_down", stops_at_end, at(3, DOWN, STOPPED, CLOSED, "", "3", "", true)},
  {"nothing below at 0", at(0, DOWN, UNWINDING, CLOSED, "", "0", "", true),
   "stop_at_end_going_down", stops_at_end, at(0, DOWN, STOPPED, CLOSED, "", "0", "", true)},
  {"pass an up button with requests below", at(3, DOWN, UNWINDING, CLOSED, "1", "3", "", true),
   "keep_unwinding", "", at(3, DOWN, UNWINDING, CLOSED, "1", "3", "", true)},
  // A running motor is chosen by the direction alone; the door is not looked at.
  {"winding with direction DOWN", at(3, DOWN, WINDING, CLOSED, "", "", "3", true),
   "stop_to_serve_going_down", stops_to_serve, at(3, DOWN, STOPPED, CLOSED, "", "", "3", true)},
  {"running with the door open", at(3, UP, WINDING, OPEN, "5", "", "", true),
   "keep_winding", "", at(3, UP, WINDING, OPEN, "5", "", "", true)},
};
// clang-format on

TEST(ControllerTest, EveryRuleOfTheTables) {
  for (const auto& c : step_cases) {
    SCOPED_TRACE(c.name);
    snapshot::put_into_program(c.before);
    // choose() gives an index into rules(). It is asked before the controller runs, since the step
    // changes the state on which the choice depends.
    EXPECT_EQ(controller_package::rules()[controller_package::choose()].name, c.chosen);
    EXPECT_EQ(snapshot::of_program(), c.before) << "choosing changes nothing";
    const auto outcome = fixture::run(controller_package::controller);
    EXPECT_FALSE(outcome.failure) << outcome.message();
    EXPECT_EQ(outcome.output, c.line);
    // The whole state is compared, so a button cleared by mistake or a changed door_closing fails
    // the case even when the line is right.
    EXPECT_EQ(snapshot::of_program(), c.after);
  }
}

TEST(ControllerTest, EveryRuleHasACase) {
  // Guards the table above against falling behind: a row added to program_rows without a case of
  // the same name fails here, and the message gives that name. Renaming a row has the same effect
  // until its case is renamed too.
  for (const rule_table::row& r : rule_table::program_rows) {
    EXPECT_TRUE(std::any_of(std::begin(step_cases), std::end(step_cases), [&](const step_case& c) {
      return c.chosen == r.name;
    })) << r.name;
  }
}

TEST(ControllerTest, ChecksOnTheFloorAndTheDoor) {
  struct failing_case {
    const char* name = nullptr;
    snapshot::state state;
    // The exact text that follows the file and line number in the message.
    const char* phrase = nullptr;
  };
  // The floor is checked even where the outcome would not depend on a button: an open door closes
  // whatever is pressed, yet floor 7 with the door open still raises. The largest and smallest
  // floors have no neighbour above or below within 32 bits, so they end in the overflow message
  // and not in the index one.
  const failing_case cases[] = {
      {"a door that is none of its values",
       at(3, UP, STOPPED, static_cast<door_type>(3), "", "", ""), "invalid data"},
      {"a floor above the top", at(7, UP, STOPPED, OPEN, "", "", ""), "index check failed"},
      {"a floor below 0", at(-1, DOWN, WINDING, CLOSED, "", "", ""), "index check failed"},
      {"the largest floor", at(INT_MAX, UP, STOPPED, CLOSED, "", "", ""), "overflow check failed"},
      {"the smallest floor", at(INT_MIN, UP, STOPPED, CLOSED, "", "", ""), "overflow check failed"},
  };
  // The line number is matched but not compared, so the test survives lines being added to the
  // controller's source. The group catches the phrase, and regex_match demands that nothing else
  // surrounds it.
  const std::regex place(R"(controller_package\.cpp:\d+ (.*))");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    snapshot::put_into_program(c.state);
    const auto outcome = fixture::run(controller_package::controller);
    // An ASSERT, because without a failure there is no message to take apart.
    ASSERT_TRUE(outcome.failed_with(console::error_kind::failed_check));
    std::smatch match;
    // std::smatch holds iterators into the string it matched, so the message needs a name and has
    // to live as long as match is read.
    const std::string message = outcome.message();
    ASSERT_TRUE(std::regex_match(message, match, place)) << message;
    EXPECT_EQ(match[1], c.phrase);
    // The check comes before any effect: nothing is written, and the state stays exactly as it was
    // put in.
    EXPECT_EQ(outcome.output, "");
    EXPECT_EQ(snapshot::of_program(), c.state);
  }
  // With the motor running the door is not looked at.
  snapshot::put_into_program(at(3, UP, WINDING, static_cast<door_type>(9), "", "", ""));
  // No button is pressed, so there is nothing to serve and nothing above, and the cabin stops at
  // the end of its ride. An invalid door raises only where the door has a say.
  EXPECT_EQ(controller_package::rules()[controller_package::choose()].name, "stop_at_end_going_up");
}

// Another table: the controller follows its rows in their order, and a state in which
// none holds ends the step with a failed check that names the terms that hold there.
TEST(ControllerTest, FollowsTheRulesItIsGiven) {
  using enum rule_table::term;
  // Each condition pairs a term with the truth value it must have, and the number behind the
  // conditions tells how many there are: 2 for wind_first, 1 for close. That number has to change
  // along with the list.
  const rule_table::row variant[] = {
      {"wind_first",
       {{{request_above, true}, {motor_running, false}}},
       2,
       rule_table::event::motorwinds,
       ""},
      {"close", {{{door_open, true}}}, 1, rule_table::event::dooropen2half, ""},
  };
  // From here on, choosing goes through these two rows instead of the program's own, until follow
  // is called again.
  controller_package::follow(variant);
  struct follow_case {
    const char* name;
    snapshot::state before;
    std::string line;     // when a rule holds
    std::string holding;  // when none does: the terms that hold, as the message says them
  };
  // In the first case both rows hold, since floor button 3 is above 0 and the door is open, and
  // the earlier row wins. In the third, floor button 3 counts as a request here in both directions
  // and down button 2 as a request below. Nothing is pressed above and the door is half open, so
  // neither row holds. other_way_here is missing there because the up button at 3 is not pressed.
  const follow_case cases[] = {
      {"the first row wins", at(0, UP, STOPPED, OPEN, "3", "", ""), winds, ""},
      {"the second row", at(0, UP, STOPPED, OPEN, "", "", ""), closes_half, ""},
      {"no row", at(3, DOWN, STOPPED, HALF, "3", "", "2", true), "",
       "door_half, door_closing, request_here_up, request_here_down, request_below"},
      // The most terms that can hold at once: the message is not cut short.
      {"no row, every term but two doors", at(3, UP, WINDING, HALF, "035", "3", "3", true), "",
       "motor_running, door_half, door_closing, going_up, request_here_up, request_here_down, "
       "request_above, request_below, other_way_here"},
  };
  const std::regex place(R"(controller_package\.cpp:\d+ (.*))");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    snapshot::put_into_program(c.before);
    const auto outcome = fixture::run(controller_package::controller);
    // A filled holding marks a case in which no row applies. The others must pass without a
    // failure and write their line.
    if (!c.holding.empty()) {
      ASSERT_TRUE(outcome.failed_with(console::error_kind::failed_check));
      std::smatch match;
      const std::string message = outcome.message();
      ASSERT_TRUE(std::regex_match(message, match, place)) << message;
      // The names come in a fixed order, so the text is compared whole. In the longest case the
      // file name with its colon and blank takes 24 characters, the phrase 36 and the nine names
      // with their separators 130. That makes 190, which leaves 10 for the line number before the
      // cut at 200.
      EXPECT_EQ(match[1], "no rule holds; the terms that hold: " + c.holding);
    } else {
      EXPECT_FALSE(outcome.failure) << outcome.message();
      EXPECT_EQ(outcome.output, c.line);
    }
  }
  // Read from a rules file, the same state names the file without its folder: the fault
  // lies in the file, not at a line of the program.
  controller_package::follow(variant, "class/week 3/mine.rules");
  // The third case is used again because no row of variant holds in it. Only the source of the
  // rows differs, so any change in the message comes from the file name given to follow.
  snapshot::put_into_program(cases[2].before);
  const auto outcome = fixture::run(controller_package::controller);
  ASSERT_TRUE(outcome.failed_with(console::error_kind::failed_check));
  EXPECT_EQ(outcome.message(),
            "mine.rules: no row holds; the terms that hold: " + cases[2].holding);
  // Later tests expect the program's own rows, and variant ends with this test.
  controller_package::follow(rule_table::program_rows);
}

// One turn of the ride. The controller's line comes first and the cabin's second, so a cycle that
// starts the motor expects winds + moves_up.
struct cycle {
  std::string lines;  // what the controller step and the cabin step write
  snapshot::state after;
};

// Runs cycles from the initial state with one press before the first.
void expect_cycles(void (*press)(), const std::vector<cycle>& cycles) {
  elevator::initialisation();
  // door_closing belongs to the controller and not to the elevator's own data, so it is set apart
  // from the initialisation. A value left by an earlier test would otherwise show in the first
  // comparisons.
  controller_package::door_closing = false;
  // The press comes after the initialisation so that it falls on the initial state.
  press();
  // Cycles are counted from 1 in the trace, hence the index number - 1 below.
  for (std::size_t number = 1; number <= cycles.size(); ++number) {
    SCOPED_TRACE(testing::Message() << "cycle " << number);
    const cycle& expected = cycles[number - 1];
    // The order matters: a motor started by the controller moves the cabin in the same cycle, and
    // a motor it stops no longer does. Cycle 3 of the examples therefore winds and reaches floor 1
    // at once, while cycle 6 stops at 3 without moving on to 4.
    const auto outcome = fixture::run([] {
      controller_package::controller();
      elevator_package::cabin();
    });
    EXPECT_FALSE(outcome.failure);
    EXPECT_EQ(outcome.output, expected.lines);
    // The state is not put in again between cycles; each one continues from the last. A first
    // wrong cycle usually makes the following ones fail as well, so the lowest number in the
    // report is the one to look at.
    EXPECT_EQ(snapshot::of_program(), expected.after);
  }
}

// The cabin goes up for a down button. Down button 3 does not count as a request to serve while
// going up, so the ride ends with the line for no more requests in cycle 6. The turn takes cycle
// 7, and the door starts to open in cycle 8, which clears the button.
TEST(ControllerTest, WorkedExampleWithDownButton3) {
  const std::string moves_up = "=Elevator= Moves Up\n";
  // The ride ends in this state in cycle 11, and two further cycles show that it is stable: no
  // line and no change. The direction stays DOWN after the turn, and door_closing stays true once
  // the door is shut.
  const snapshot::state idle = at(3, DOWN, STOPPED, CLOSED, "", "", "", true);
  expect_cycles([] { elevator::downbuttonpresses(3); },
                {
                    {closes_half, at(0, UP, STOPPED, HALF, "", "", "3", true)},
                    {closes, at(0, UP, STOPPED, CLOSED, "", "", "3", true)},
                    {winds + moves_up, at(1, UP, WINDING, CLOSED, "", "", "3", true)},
                    {moves_up, at(2, UP, WINDING, CLOSED, "", "", "3", true)},
                    {moves_up, at(3, UP, WINDING, CLOSED, "", "", "3", true)},
                    {stops_at_end, at(3, UP, STOPPED, CLOSED, "", "", "3", true)},
                    {turns_down, at(3, DOWN, STOPPED, CLOSED, "", "", "3", true)},
                    {opens_half_down, at(3, DOWN, STOPPED, HALF, "", "", "", false)},
                    {opens_down, at(3, DOWN, STOPPED, OPEN, "", "", "", false)},
                    {closes_half, at(3, DOWN, STOPPED, HALF, "", "", "", true)},
                    {closes, idle},
                    {"", idle},
                    {"", idle},
                });
}

// The first five cycles take the cabin from 0 to 3 just as for the down button. Floor button 3 is
// served in either direction, so the motor stops to serve in cycle 6 and the door starts to open
// in cycle 7 without a turn. The whole ride is one cycle shorter and comes to rest in cycle 10.
TEST(ControllerTest, WorkedExampleWithFloorButton3) {
  const std::string moves_up = "=Elevator= Moves Up\n";
  const snapshot::state idle = at(3, UP, STOPPED, CLOSED, "", "", "", true);
  // The half-open door at floor 3 appears twice, in cycle 7 with door_closing false and in cycle 9
  // with it true. That flag alone decides whether the next step opens the door fully or shuts it,
  // since no button is pressed any more.
  expect_cycles([] { elevator::floorbuttonpresses(3); },
                {
                    {closes_half, at(0, UP, STOPPED, HALF, "3", "", "", true)},
                    {closes, at(0, UP, STOPPED, CLOSED, "3", "", "", true)},
                    {winds + moves_up, at(1, UP, WINDING, CLOSED, "3", "", "", true)},
                    {moves_up, at(2, UP, WINDING, CLOSED, "3", "", "", true)},
                    {moves_up, at(3, UP, WINDING, CLOSED, "3", "", "", true)},
                    {stops_to_serve, at(3, UP, STOPPED, CLOSED, "3", "", "", true)},
                    {opens_half_up, at(3, UP, STOPPED, HALF, "", "", "", false)},
                    {opens_up, at(3, UP, STOPPED, OPEN, "", "", "", false)},
                    {closes_half, at(3, UP, STOPPED, HALF, "", "", "", true)},
                    {closes, idle},
                    {"", idle},
                    {"", idle},
                });
}

}  // namespace
