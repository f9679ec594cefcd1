#include "control/controller_package.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <regex>
#include <string>

#include "actors/elevator_package.hpp"
#include "fixture.hpp"
#include "model/elevator.hpp"

namespace {

using controller_package::rule;
using namespace fixture::values;  // NOLINT(google-build-using-namespace)

const std::string opens_half_up = "=Controller= Door opens from Closed to Half (while going up)\n";
const std::string opens_half_down =
    "=Controller= Door opens from Closed to Half (while going down)\n";
const std::string opens_up = "=Controller= Door opens from Half to Open (while going up)\n";
const std::string opens_down = "=Controller= Door opens from Half to Open (while going down)\n";
const std::string closes_half = "=Controller= Door closes from Open to Half\n";
const std::string closes = "=Controller= Door closes from Half to Closed\n";
const std::string winds = "=Controller= Motor starts winding\n";
const std::string unwinds = "=Controller= Motor starts unwinding\n";
const std::string turns_down = "=Controller= Changes direction to DOWN\n";
const std::string turns_up = "=Controller= Changes direction to UP\n";
const std::string stops_to_serve = "=Controller= Motor stops to serve requests\n";
const std::string stops_at_end = "=Controller= Motor stops (no more requests)\n";

struct step_case {
  const char* name;
  fixture::state before;
  bool closing_before;
  rule chosen;
  std::string line;
  fixture::state after;
  bool closing_after;
};

// clang-format off
const step_case step_cases[] = {
  // Motor stopped, door closed, going up.
  {"serve the floor button here", {3, UP, STOPPED, CLOSED, "3", "", ""}, true,
   rule::open_going_up, opens_half_up, {3, UP, STOPPED, HALF, "", "", ""}, false},
  {"serve the up button here, the down button stays", {3, UP, STOPPED, CLOSED, "", "3", "3"}, true,
   rule::open_going_up, opens_half_up, {3, UP, STOPPED, HALF, "", "", "3"}, false},
  {"serving here beats going on", {3, UP, STOPPED, CLOSED, "35", "", "1"}, true,
   rule::open_going_up, opens_half_up, {3, UP, STOPPED, HALF, "5", "", "1"}, false},
  {"only floor button 6 opens going up at 6", {6, UP, STOPPED, CLOSED, "6", "", "6"}, true,
   rule::open_going_up, opens_half_up, {6, UP, STOPPED, HALF, "", "", "6"}, false},
  {"a down button above starts winding", {0, UP, STOPPED, CLOSED, "", "", "3"}, true,
   rule::start_winding, winds, {0, UP, WINDING, CLOSED, "", "", "3"}, true},
  {"going on beats turning for the down button here", {3, UP, STOPPED, CLOSED, "5", "", "3"}, false,
   rule::start_winding, winds, {3, UP, WINDING, CLOSED, "5", "", "3"}, false},
  {"an up button above starts winding", {0, UP, STOPPED, CLOSED, "", "5", ""}, false,
   rule::start_winding, winds, {0, UP, WINDING, CLOSED, "", "5", ""}, false},
  {"the down button here turns down", {3, UP, STOPPED, CLOSED, "", "", "3"}, true,
   rule::turn_down_for_here, turns_down, {3, DOWN, STOPPED, CLOSED, "", "", "3"}, true},
  {"the button here beats requests below", {3, UP, STOPPED, CLOSED, "1", "", "3"}, true,
   rule::turn_down_for_here, turns_down, {3, DOWN, STOPPED, CLOSED, "1", "", "3"}, true},
  {"down button 6 at 6 turns down", {6, UP, STOPPED, CLOSED, "", "", "6"}, true,
   rule::turn_down_for_here, turns_down, {6, DOWN, STOPPED, CLOSED, "", "", "6"}, true},
  {"a floor button below turns down", {3, UP, STOPPED, CLOSED, "1", "", ""}, true,
   rule::turn_down_for_below, turns_down, {3, DOWN, STOPPED, CLOSED, "1", "", ""}, true},
  {"an up button below turns down", {3, UP, STOPPED, CLOSED, "", "0", ""}, true,
   rule::turn_down_for_below, turns_down, {3, DOWN, STOPPED, CLOSED, "", "0", ""}, true},
  {"nothing pressed going up", {3, UP, STOPPED, CLOSED, "", "", ""}, true,
   rule::idle_going_up, "", {3, UP, STOPPED, CLOSED, "", "", ""}, true},
  {"idle at 0 going up", {0, UP, STOPPED, CLOSED, "", "", ""}, false,
   rule::idle_going_up, "", {0, UP, STOPPED, CLOSED, "", "", ""}, false},
  // Motor stopped, door closed, going down.
  {"serve the down button here, the up button stays", {3, DOWN, STOPPED, CLOSED, "", "3", "3"}, true,
   rule::open_going_down, opens_half_down, {3, DOWN, STOPPED, HALF, "", "3", ""}, false},
  {"serve the floor button here going down", {3, DOWN, STOPPED, CLOSED, "3", "", ""}, true,
   rule::open_going_down, opens_half_down, {3, DOWN, STOPPED, HALF, "", "", ""}, false},
  {"only floor button 0 opens going down at 0", {0, DOWN, STOPPED, CLOSED, "0", "0", ""}, true,
   rule::open_going_down, opens_half_down, {0, DOWN, STOPPED, HALF, "", "0", ""}, false},
  {"a floor button below starts unwinding", {5, DOWN, STOPPED, CLOSED, "0", "", ""}, true,
   rule::start_unwinding, unwinds, {5, DOWN, UNWINDING, CLOSED, "0", "", ""}, true},
  {"going on beats turning for the up button here", {3, DOWN, STOPPED, CLOSED, "", "03", ""}, true,
   rule::start_unwinding, unwinds, {3, DOWN, UNWINDING, CLOSED, "", "03", ""}, true},
  {"a down button below starts unwinding", {3, DOWN, STOPPED, CLOSED, "", "", "1"}, true,
   rule::start_unwinding, unwinds, {3, DOWN, UNWINDING, CLOSED, "", "", "1"}, true},
  {"the up button here turns up", {3, DOWN, STOPPED, CLOSED, "", "3", ""}, true,
   rule::turn_up_for_here, turns_up, {3, UP, STOPPED, CLOSED, "", "3", ""}, true},
  {"the up button here beats requests above", {3, DOWN, STOPPED, CLOSED, "5", "3", ""}, true,
   rule::turn_up_for_here, turns_up, {3, UP, STOPPED, CLOSED, "5", "3", ""}, true},
  {"up button 0 at 0 turns up", {0, DOWN, STOPPED, CLOSED, "", "0", ""}, true,
   rule::turn_up_for_here, turns_up, {0, UP, STOPPED, CLOSED, "", "0", ""}, true},
  {"a down button above turns up", {3, DOWN, STOPPED, CLOSED, "", "", "5"}, true,
   rule::turn_up_for_above, turns_up, {3, UP, STOPPED, CLOSED, "", "", "5"}, true},
  {"a floor button above turns up", {0, DOWN, STOPPED, CLOSED, "6", "", ""}, false,
   rule::turn_up_for_above, turns_up, {0, UP, STOPPED, CLOSED, "6", "", ""}, false},
  {"nothing pressed going down", {3, DOWN, STOPPED, CLOSED, "", "", ""}, true,
   rule::idle_going_down, "", {3, DOWN, STOPPED, CLOSED, "", "", ""}, true},
  {"idle at 6 going down", {6, DOWN, STOPPED, CLOSED, "", "", ""}, true,
   rule::idle_going_down, "", {6, DOWN, STOPPED, CLOSED, "", "", ""}, true},
  // Motor stopped, door half and closing.
  {"a closing door reopens for the floor button", {3, UP, STOPPED, HALF, "3", "", "3"}, true,
   rule::reopen_going_up, opens_up, {3, UP, STOPPED, OPEN, "", "", "3"}, true},
  {"a closing door reopens for the up button", {3, UP, STOPPED, HALF, "", "3", ""}, true,
   rule::reopen_going_up, opens_up, {3, UP, STOPPED, OPEN, "", "", ""}, true},
  {"the down button here does not reopen going up", {3, UP, STOPPED, HALF, "", "", "3"}, true,
   rule::finish_closing_going_up, closes, {3, UP, STOPPED, CLOSED, "", "", "3"}, true},
  {"a closing door reopens for the down button", {3, DOWN, STOPPED, HALF, "", "", "3"}, true,
   rule::reopen_going_down, opens_down, {3, DOWN, STOPPED, OPEN, "", "", ""}, true},
  {"the up button here does not reopen going down", {3, DOWN, STOPPED, HALF, "4", "3", "2"}, true,
   rule::finish_closing_going_down, closes, {3, DOWN, STOPPED, CLOSED, "4", "3", "2"}, true},
  // Motor stopped, door half and opening: it opens fully whatever is pressed.
  {"an opening door opens going up", {3, UP, STOPPED, HALF, "", "", ""}, false,
   rule::finish_opening_going_up, opens_up, {3, UP, STOPPED, OPEN, "", "", ""}, false},
  {"an opening door clears again", {3, UP, STOPPED, HALF, "3", "3", "3"}, false,
   rule::finish_opening_going_up, opens_up, {3, UP, STOPPED, OPEN, "", "", "3"}, false},
  {"an opening door opens going down", {3, DOWN, STOPPED, HALF, "3", "3", "3"}, false,
   rule::finish_opening_going_down, opens_down, {3, DOWN, STOPPED, OPEN, "", "3", ""}, false},
  // Motor stopped, door open: it starts closing whatever is pressed.
  {"an open door closes going up", {3, UP, STOPPED, OPEN, "3", "3", "3"}, false,
   rule::start_closing, closes_half, {3, UP, STOPPED, HALF, "3", "3", "3"}, true},
  {"an open door closes going down", {0, DOWN, STOPPED, OPEN, "", "", ""}, true,
   rule::start_closing, closes_half, {0, DOWN, STOPPED, HALF, "", "", ""}, true},
  // Motor running.
  {"stop for the floor button going up", {3, UP, WINDING, CLOSED, "3", "", ""}, false,
   rule::stop_to_serve_going_up, stops_to_serve, {3, UP, STOPPED, CLOSED, "3", "", ""}, false},
  {"stop for the up button going up", {3, UP, WINDING, CLOSED, "", "3", ""}, true,
   rule::stop_to_serve_going_up, stops_to_serve, {3, UP, STOPPED, CLOSED, "", "3", ""}, true},
  {"serving beats stopping at the end", {6, UP, WINDING, CLOSED, "6", "", ""}, true,
   rule::stop_to_serve_going_up, stops_to_serve, {6, UP, STOPPED, CLOSED, "6", "", ""}, true},
  {"the down button here is the end going up", {3, UP, WINDING, CLOSED, "", "", "3"}, true,
   rule::stop_at_end_going_up, stops_at_end, {3, UP, STOPPED, CLOSED, "", "", "3"}, true},
  {"nothing above at the top", {6, UP, WINDING, CLOSED, "", "", "6"}, true,
   rule::stop_at_end_going_up, stops_at_end, {6, UP, STOPPED, CLOSED, "", "", "6"}, true},
  {"pass a down button with requests above", {3, UP, WINDING, CLOSED, "", "", "35"}, true,
   rule::keep_winding, "", {3, UP, WINDING, CLOSED, "", "", "35"}, true},
  {"stop for the down button going down", {3, DOWN, UNWINDING, CLOSED, "", "", "3"}, true,
   rule::stop_to_serve_going_down, stops_to_serve, {3, DOWN, STOPPED, CLOSED, "", "", "3"}, true},
  {"the up button here is the end going down", {3, DOWN, UNWINDING, CLOSED, "", "3", ""}, true,
   rule::stop_at_end_going_down, stops_at_end, {3, DOWN, STOPPED, CLOSED, "", "3", ""}, true},
  {"nothing below at 0", {0, DOWN, UNWINDING, CLOSED, "", "0", ""}, true,
   rule::stop_at_end_going_down, stops_at_end, {0, DOWN, STOPPED, CLOSED, "", "0", ""}, true},
  {"pass an up button with requests below", {3, DOWN, UNWINDING, CLOSED, "1", "3", ""}, true,
   rule::keep_unwinding, "", {3, DOWN, UNWINDING, CLOSED, "1", "3", ""}, true},
  // A running motor is chosen by the direction alone; the door is not looked at.
  {"winding with direction DOWN", {3, DOWN, WINDING, CLOSED, "", "", "3"}, true,
   rule::stop_to_serve_going_down, stops_to_serve, {3, DOWN, STOPPED, CLOSED, "", "", "3"}, true},
  {"running with the door open", {3, UP, WINDING, OPEN, "5", "", ""}, true,
   rule::keep_winding, "", {3, UP, WINDING, OPEN, "5", "", ""}, true},
};
// clang-format on

TEST(ControllerTest, EveryRuleOfTheTables) {
  for (const auto& c : step_cases) {
    SCOPED_TRACE(c.name);
    fixture::set_state(c.before);
    controller_package::door_closing = c.closing_before;
    EXPECT_EQ(controller_package::choose(), c.chosen);
    EXPECT_EQ(fixture::current_state(), c.before) << "choosing changes nothing";
    const auto outcome = fixture::run(controller_package::controller);
    EXPECT_FALSE(outcome.failure) << outcome.message();
    EXPECT_EQ(outcome.output, c.line);
    EXPECT_EQ(fixture::current_state(), c.after) << fixture::describe(fixture::current_state());
    EXPECT_EQ(controller_package::door_closing, c.closing_after);
  }
}

TEST(ControllerTest, EveryRuleHasACase) {
  std::array<bool, controller_package::rule_count> seen{};
  for (const auto& c : step_cases)
    seen.at(static_cast<std::size_t>(c.chosen)) = true;
  for (std::size_t index = 0; index < seen.size(); ++index)
    EXPECT_TRUE(seen.at(index)) << index;
}

TEST(ControllerTest, ChecksOnTheFloorAndTheDoor) {
  struct failing_case {
    const char* name = nullptr;
    fixture::state state;
    const char* phrase = nullptr;
  };
  const failing_case cases[] = {
      {"a door that is none of its values",
       {3, UP, STOPPED, static_cast<door_type>(3), "", "", ""},
       "invalid data"},
      {"a floor above the top", {7, UP, STOPPED, OPEN, "", "", ""}, "index check failed"},
      {"a floor below 0", {-1, DOWN, WINDING, CLOSED, "", "", ""}, "index check failed"},
      {"the largest floor", {INT_MAX, UP, STOPPED, CLOSED, "", "", ""}, "overflow check failed"},
      {"the smallest floor", {INT_MIN, UP, STOPPED, CLOSED, "", "", ""}, "overflow check failed"},
  };
  const std::regex place(R"(controller_package\.cpp:\d+ (.*))");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fixture::set_state(c.state);
    const auto outcome = fixture::run(controller_package::controller);
    ASSERT_TRUE(outcome.failed_with(console::error_kind::failed_check));
    std::smatch match;
    const std::string message = outcome.message();
    ASSERT_TRUE(std::regex_match(message, match, place)) << message;
    EXPECT_EQ(match[1], c.phrase);
    EXPECT_EQ(outcome.output, "");
    EXPECT_EQ(fixture::current_state(), c.state);
  }
  // With the motor running the door is not looked at.
  fixture::set_state({3, UP, WINDING, static_cast<door_type>(9), "", "", ""});
  EXPECT_EQ(controller_package::choose(), rule::stop_at_end_going_up);
}

struct cycle {
  std::string lines;  // what the controller step and the cabin step write
  fixture::state after;
  bool closing_after;
};

// Runs cycles from the initial state with one press before the first.
void expect_cycles(void (*press)(), const std::vector<cycle>& cycles) {
  elevator::initialisation();
  controller_package::door_closing = false;
  press();
  for (std::size_t number = 1; number <= cycles.size(); ++number) {
    SCOPED_TRACE(testing::Message() << "cycle " << number);
    const cycle& expected = cycles[number - 1];
    const auto outcome = fixture::run([] {
      controller_package::controller();
      elevator_package::cabin();
    });
    EXPECT_FALSE(outcome.failure);
    EXPECT_EQ(outcome.output, expected.lines);
    EXPECT_EQ(fixture::current_state(), expected.after)
        << fixture::describe(fixture::current_state());
    EXPECT_EQ(controller_package::door_closing, expected.closing_after);
  }
}

TEST(ControllerTest, WorkedExampleWithDownButton3) {
  const std::string moves_up = "=Elevator= Moves Up\n";
  const fixture::state idle{3, DOWN, STOPPED, CLOSED, "", "", ""};
  expect_cycles([] { elevator::downbuttonpresses(3); },
                {
                    {closes_half, {0, UP, STOPPED, HALF, "", "", "3"}, true},
                    {closes, {0, UP, STOPPED, CLOSED, "", "", "3"}, true},
                    {winds + moves_up, {1, UP, WINDING, CLOSED, "", "", "3"}, true},
                    {moves_up, {2, UP, WINDING, CLOSED, "", "", "3"}, true},
                    {moves_up, {3, UP, WINDING, CLOSED, "", "", "3"}, true},
                    {stops_at_end, {3, UP, STOPPED, CLOSED, "", "", "3"}, true},
                    {turns_down, {3, DOWN, STOPPED, CLOSED, "", "", "3"}, true},
                    {opens_half_down, {3, DOWN, STOPPED, HALF, "", "", ""}, false},
                    {opens_down, {3, DOWN, STOPPED, OPEN, "", "", ""}, false},
                    {closes_half, {3, DOWN, STOPPED, HALF, "", "", ""}, true},
                    {closes, idle, true},
                    {"", idle, true},
                    {"", idle, true},
                });
}

TEST(ControllerTest, WorkedExampleWithFloorButton3) {
  const std::string moves_up = "=Elevator= Moves Up\n";
  const fixture::state idle{3, UP, STOPPED, CLOSED, "", "", ""};
  expect_cycles([] { elevator::floorbuttonpresses(3); },
                {
                    {closes_half, {0, UP, STOPPED, HALF, "3", "", ""}, true},
                    {closes, {0, UP, STOPPED, CLOSED, "3", "", ""}, true},
                    {winds + moves_up, {1, UP, WINDING, CLOSED, "3", "", ""}, true},
                    {moves_up, {2, UP, WINDING, CLOSED, "3", "", ""}, true},
                    {moves_up, {3, UP, WINDING, CLOSED, "3", "", ""}, true},
                    {stops_to_serve, {3, UP, STOPPED, CLOSED, "3", "", ""}, true},
                    {opens_half_up, {3, UP, STOPPED, HALF, "", "", ""}, false},
                    {opens_up, {3, UP, STOPPED, OPEN, "", "", ""}, false},
                    {closes_half, {3, UP, STOPPED, HALF, "", "", ""}, true},
                    {closes, idle, true},
                    {"", idle, true},
                    {"", idle, true},
                });
}

}  // namespace
