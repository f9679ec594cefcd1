/*
 * Tests the elevator model by writing a whole state into the program's global variables, calling
 * one operation and comparing what comes back. A state is built by at(), stored by
 * snapshot::put_into_program and read again by snapshot::of_program, so a changed field shows up
 * even where a case is about another one. Calls that may write or fail go through fixture::run,
 * whose outcome carries the written text and the failure. The globals outlive a test, so a test
 * that depends on them stores its own state first. Wider checks are tables of cases walked by one
 * loop.
 */
#include "model/elevator.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "control/program_snapshot.hpp"
#include "fixture.hpp"
#include "reports.hpp"

namespace {

using namespace fixture::values;  // NOLINT(google-build-using-namespace)
using fixture::at;

// Lets a table row hold just the four values that decide the result; the button arrays passed are
// default ones, and the end of the Invariants test covers pressed buttons.
bool invariants_hold(std::int32_t floor, direction_type direction, motor_type motor,
                     door_type door) {
  return elevator::invariants(floor, direction, motor, door, {}, {}, {});
}

TEST(ElevatorTest, InitialisationGivesTheStartingState) {
  // This state differs from the starting state in every field: floor 4 against 0, DOWN against UP,
  // WINDING against STOPPED, HALF against OPEN, and all buttons pressed against none. A field that
  // initialisation left alone would therefore fail the comparison.
  snapshot::put_into_program(at(4, DOWN, WINDING, HALF, "0123456", "012345", "123456"));
  elevator::initialisation();
  EXPECT_EQ(snapshot::of_program(), at(0, UP, STOPPED, OPEN, "", "", ""));
  // Reads the live variables rather than a snapshot, so the starting state is shown to satisfy the
  // invariants as the program holds it.
  EXPECT_TRUE(elevator::invariants(elevator::floor, elevator::direction, elevator::motor,
                                   elevator::door, elevator::floor_buttons_array,
                                   elevator::up_buttons_array, elevator::down_buttons_array));
}

TEST(ElevatorTest, Invariants) {
  struct invariant_case {
    std::int32_t floor;
    direction_type direction;
    motor_type motor;
    door_type door;
    bool holds;
  };
  // The rows fix three rules. The floor lies in 0 to 6, with -1 and 7 as the nearest values
  // outside. A stopped motor goes with either direction and each door position. A running motor
  // needs a closed door and its own direction: WINDING with UP, UNWINDING with DOWN. Winding at 6
  // and unwinding at 0 still hold, because the floor itself is in range and the next move is not
  // considered.
  const invariant_case cases[] = {
      {-1, UP, STOPPED, CLOSED, false},      {7, UP, STOPPED, CLOSED, false},
      {INT_MIN, DOWN, STOPPED, OPEN, false}, {INT_MAX, UP, WINDING, CLOSED, false},
      {0, UP, STOPPED, OPEN, true},          {6, DOWN, STOPPED, HALF, true},
      {3, DOWN, STOPPED, CLOSED, true},      {3, UP, STOPPED, HALF, true},
      {3, UP, WINDING, CLOSED, true},        {3, UP, WINDING, HALF, false},
      {3, UP, WINDING, OPEN, false},         {3, DOWN, WINDING, CLOSED, false},
      {3, UP, UNWINDING, CLOSED, false},     {3, DOWN, UNWINDING, CLOSED, true},
      {3, DOWN, UNWINDING, OPEN, false},     {0, DOWN, UNWINDING, CLOSED, true},
      {6, UP, WINDING, CLOSED, true},
  };
  for (const auto& c : cases) {
    // The rows have no names, so their values are put in the trace; without it a failure would not
    // tell which row it came from.
    SCOPED_TRACE(testing::Message()
                 << "floor " << c.floor << ", " << console::image(c.direction) << ", "
                 << console::image(c.motor) << ", " << console::image(c.door));
    EXPECT_EQ(invariants_hold(c.floor, c.direction, c.motor, c.door), c.holds);
  }
  // Buttons take no part.
  button_package::floor_buttons_array_type all_floor;
  all_floor.elements.fill(true);
  button_package::up_buttons_array_type all_up;
  all_up.elements.fill(true);
  button_package::down_buttons_array_type all_down;
  all_down.elements.fill(true);
  // With all buttons pressed, a good state stays good and the next line's bad one stays bad. The
  // two calls differ only in the motor: WINDING with an open door breaks the rule.
  EXPECT_TRUE(elevator::invariants(2, UP, STOPPED, OPEN, all_floor, all_up, all_down));
  EXPECT_FALSE(elevator::invariants(2, UP, WINDING, OPEN, all_floor, all_up, all_down));
}

TEST(ElevatorTest, StatusReport) {
  struct report_case {
    snapshot::state state;
    // The first row points into reports::initial, so that string must stay unchanged while the
    // table is in use.
    const char* written = nullptr;
  };
  // The buttons given as "52" are expected as 2, then 5: the report lists them by number, not in
  // the order they were given. The floor takes two columns after the arrow and its space, which is
  // why 3 has an extra space before it and -1 does not.
  const report_case cases[] = {
      {at(0, UP, STOPPED, OPEN, "", "", ""), reports::initial.c_str()},
      {at(3, UP, WINDING, CLOSED, "52", "0", "6"),
       "** System status **\n"
       "Floor ->  3, Motor -> WINDING, Direction -> UP, Door -> CLOSED\n"
       "Enabled floor buttons ->           2,          5,\n"
       "Enabled up buttons ->           0,\n"
       "Enabled down buttons ->           6,\n"
       "*******************\n"},
      {at(6, DOWN, UNWINDING, HALF, "", "5", "1"),
       "** System status **\n"
       "Floor ->  6, Motor -> UNWINDING, Direction -> DOWN, Door -> HALF\n"
       "Enabled floor buttons -> \n"
       "Enabled up buttons ->           5,\n"
       "Enabled down buttons ->           1,\n"
       "*******************\n"},
      // A floor outside 0 to 6 is written unchanged.
      {at(7, UP, STOPPED, OPEN, "", "", ""),
       "** System status **\n"
       "Floor ->  7, Motor -> STOPPED, Direction -> UP, Door -> OPEN\n"
       "Enabled floor buttons -> \nEnabled up buttons -> \nEnabled down buttons -> \n"
       "*******************\n"},
      {at(-1, UP, STOPPED, OPEN, "", "", ""),
       "** System status **\n"
       "Floor -> -1, Motor -> STOPPED, Direction -> UP, Door -> OPEN\n"
       "Enabled floor buttons -> \nEnabled up buttons -> \nEnabled down buttons -> \n"
       "*******************\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(fixture::describe(c.state));
    snapshot::put_into_program(c.state);
    const auto outcome = fixture::run([] { elevator::put(); });
    // Holds for floors 7 and -1 too: the report does not check the floor's range.
    EXPECT_FALSE(outcome.failure);
    EXPECT_EQ(outcome.output, c.written);
  }
}

TEST(ElevatorTest, StatusReportWithEveryButtonPressed) {
  snapshot::put_into_program(at(2, DOWN, STOPPED, CLOSED, "0123456", "012345", "123456"));
  const auto outcome = fixture::run([] { elevator::put(); });
  std::vector<std::string> lines;
  std::istringstream stream(outcome.output);
  // getline drops the line feeds, so the lengths below count visible text only.
  for (std::string line; std::getline(stream, line);)
    lines.push_back(line);
  // Stops the test here if lines are missing, since the checks below index up to lines[4].
  ASSERT_EQ(lines.size(), 6U);
  EXPECT_EQ(lines[2].size(), 109U);
  EXPECT_EQ(lines[3].size(), 94U);
  EXPECT_EQ(lines[4].size(), 96U);
  EXPECT_EQ(lines[3],
            "Enabled up buttons ->           0,          1,          2,          3,"
            "          4,          5,");
  EXPECT_EQ(lines[4],
            "Enabled down buttons ->           1,          2,          3,          4,"
            "          5,          6,");
}

TEST(ElevatorTest, StatusReportTestsEachEnumerationValue) {
  // Stores a state with one value outside its enumeration and expects the report to fail on
  // reaching it. Text written before that point stays in the output, so the expected text ends
  // just before the bad value.
  const auto expect_invalid_data = [](const snapshot::state& s, const char* written) {
    snapshot::put_into_program(s);
    const auto outcome = fixture::run([] { elevator::put(); });
    EXPECT_TRUE(outcome.failed_with(console::error_kind::failed_check));
    // The line number in elevator.cpp is matched as digits, so edits to that file do not break the
    // test. regex_match covers the whole message, so extra text would fail.
    EXPECT_TRUE(
        std::regex_match(outcome.message(), std::regex(R"(elevator\.cpp:\d+ invalid data)")))
        << outcome.message();
    EXPECT_EQ(outcome.output, written);
  };
  const char* head = "** System status **\nFloor ->  1, Motor -> ";
  // The cases follow the order of the report: motor, direction, door. Each later case gets one
  // item further, which shows that the values before it were written.
  expect_invalid_data(at(1, UP, static_cast<motor_type>(3), OPEN), head);
  expect_invalid_data(at(1, static_cast<direction_type>(2), STOPPED, OPEN),
                      "** System status **\nFloor ->  1, Motor -> STOPPED, Direction -> ");
  expect_invalid_data(at(1, UP, STOPPED, static_cast<door_type>(200), "", "", ""),
                      "** System status **\nFloor ->  1, Motor -> STOPPED, Direction -> UP, "
                      "Door -> ");
}

// Each event changes exactly what it says.
TEST(ElevatorTest, Events) {
  struct event_case {
    const char* name = nullptr;
    // A plain function pointer: events without parameters are named directly, and the button
    // events are wrapped in lambdas that capture nothing, which convert to it.
    void (*fire)() = nullptr;
    snapshot::state before;
    snapshot::state after;
  };
  // Button 3 is pressed in all three arrays at floor 3, so an event that clears too much or too
  // little is seen.
  const snapshot::state busy = at(3, UP, STOPPED, CLOSED, "3", "3", "3");
  // Events do not check whether they make sense: the motor winds with the door open, and the cabin
  // moves to 7 or -1. Only the door-opening events clear buttons, namely the floor button here and
  // the call button of their own direction. For example, doorhalf2open_up at 3 turns "23", "34",
  // "3" into "2", "4", "3". Floor 6 has no up button and floor 0 no down button, so there only the
  // floor button is cleared.
  const event_case cases[] = {
      {"movesup", elevator::movesup, at(5, UP, WINDING, CLOSED, "5", "5", "5"),
       at(6, UP, WINDING, CLOSED, "5", "5", "5")},
      {"movesup past the top", elevator::movesup, at(6, UP, STOPPED, OPEN, "", "", ""),
       at(7, UP, STOPPED, OPEN, "", "", "")},
      {"movesdown", elevator::movesdown, at(1, DOWN, UNWINDING, CLOSED, "", "", ""),
       at(0, DOWN, UNWINDING, CLOSED, "", "", "")},
      {"movesdown below 0", elevator::movesdown, at(0, UP, STOPPED, OPEN, "", "", ""),
       at(-1, UP, STOPPED, OPEN, "", "", "")},
      {"changesdirectionup_currentfloor", elevator::changesdirectionup_currentfloor,
       at(3, DOWN, STOPPED, CLOSED, "1", "", ""), at(3, UP, STOPPED, CLOSED, "1", "", "")},
      {"changesdirectionup_upfloor", elevator::changesdirectionup_upfloor,
       at(3, DOWN, STOPPED, CLOSED, "", "", ""), at(3, UP, STOPPED, CLOSED, "", "", "")},
      {"changesdirectiondown_currentfloor", elevator::changesdirectiondown_currentfloor, busy,
       at(3, DOWN, STOPPED, CLOSED, "3", "3", "3")},
      {"changesdirectiondown_downfloor", elevator::changesdirectiondown_downfloor, busy,
       at(3, DOWN, STOPPED, CLOSED, "3", "3", "3")},
      {"motorwinds with the door open", elevator::motorwinds,
       at(3, DOWN, STOPPED, OPEN, "", "", ""), at(3, DOWN, WINDING, OPEN, "", "", "")},
      {"motorunwinds", elevator::motorunwinds, busy, at(3, UP, UNWINDING, CLOSED, "3", "3", "3")},
      {"motorstopsserverequest", elevator::motorstopsserverequest,
       at(3, UP, WINDING, CLOSED, "3", "", ""), at(3, UP, STOPPED, CLOSED, "3", "", "")},
      {"motorstopsnorequest", elevator::motorstopsnorequest,
       at(3, DOWN, UNWINDING, CLOSED, "", "", "3"), at(3, DOWN, STOPPED, CLOSED, "", "", "3")},
      {"dooropen2half clears nothing", elevator::dooropen2half,
       at(3, UP, STOPPED, OPEN, "3", "3", "3"), at(3, UP, STOPPED, HALF, "3", "3", "3")},
      {"dooropen2half from closed", elevator::dooropen2half, busy,
       at(3, UP, STOPPED, HALF, "3", "3", "3")},
      {"doorhalf2closed clears nothing", elevator::doorhalf2closed,
       at(3, UP, STOPPED, HALF, "3", "3", "3"), busy},
      {"doorclosed2half_up", elevator::doorclosed2half_up, busy,
       at(3, UP, STOPPED, HALF, "", "", "3")},
      {"doorclosed2half_down", elevator::doorclosed2half_down, busy,
       at(3, UP, STOPPED, HALF, "", "3", "")},
      {"doorhalf2open_up", elevator::doorhalf2open_up, at(3, UP, STOPPED, HALF, "23", "34", "3"),
       at(3, UP, STOPPED, OPEN, "2", "4", "3")},
      {"doorhalf2open_down", elevator::doorhalf2open_down, busy,
       at(3, UP, STOPPED, OPEN, "", "3", "")},
      {"doorclosed2half_up at 6", elevator::doorclosed2half_up,
       at(6, UP, STOPPED, CLOSED, "6", "5", "6"), at(6, UP, STOPPED, HALF, "", "5", "6")},
      {"doorhalf2open_down at 0", elevator::doorhalf2open_down,
       at(0, DOWN, STOPPED, HALF, "0", "0", "1"), at(0, DOWN, STOPPED, OPEN, "", "0", "1")},
      {"doorhalf2open_up at 0", elevator::doorhalf2open_up, at(0, UP, STOPPED, HALF, "0", "0", ""),
       at(0, UP, STOPPED, OPEN, "", "", "")},
      {"doorclosed2half_down at 6", elevator::doorclosed2half_down,
       at(6, DOWN, STOPPED, CLOSED, "6", "", "6"), at(6, DOWN, STOPPED, HALF, "", "", "")},
      {"door opening with nothing pressed", elevator::doorclosed2half_up,
       at(2, UP, STOPPED, CLOSED, "", "", ""), at(2, UP, STOPPED, HALF, "", "", "")},
      {"floorbuttonpresses(0)", [] { elevator::floorbuttonpresses(0); },
       at(2, UP, STOPPED, OPEN, "", "0", ""), at(2, UP, STOPPED, OPEN, "0", "0", "")},
      {"floorbuttonpresses(6) twice", [] { elevator::floorbuttonpresses(6); },
       at(2, UP, STOPPED, OPEN, "6", "", ""), at(2, UP, STOPPED, OPEN, "6", "", "")},
      {"upbuttonpresses(0)", [] { elevator::upbuttonpresses(0); }, busy,
       at(3, UP, STOPPED, CLOSED, "3", "03", "3")},
      {"upbuttonpresses(5)", [] { elevator::upbuttonpresses(5); }, busy,
       at(3, UP, STOPPED, CLOSED, "3", "35", "3")},
      {"downbuttonpresses(1)", [] { elevator::downbuttonpresses(1); }, busy,
       at(3, UP, STOPPED, CLOSED, "3", "3", "13")},
      {"downbuttonpresses(6)", [] { elevator::downbuttonpresses(6); }, busy,
       at(3, UP, STOPPED, CLOSED, "3", "3", "36")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row starts from its own state, so the rows do not depend on their order.
    snapshot::put_into_program(c.before);
    const auto outcome = fixture::run(c.fire);
    EXPECT_FALSE(outcome.failure) << outcome.message();
    EXPECT_EQ(outcome.output, "");  // no event writes
    EXPECT_EQ(snapshot::of_program(), c.after);
  }
}

TEST(ElevatorTest, EventChecksNameTheirPlaceInTheElevatorModule) {
  struct failing_case {
    const char* name = nullptr;
    void (*fire)() = nullptr;
    snapshot::state before;
    const char* phrase = nullptr;
  };
  // The moves fail only at the limits of the integer, not at the ends of the shaft. Button numbers
  // are checked against their own array: 6 is too high for an up button, 0 too low for a down
  // button, and 7 and -1 lie outside the floor buttons. Opening the door at floor 7 or -1 fails
  // the same kind of check.
  const failing_case cases[] = {
      {"movesup at the largest integer", elevator::movesup,
       at(INT_MAX, UP, WINDING, CLOSED, "", "", ""), "overflow check failed"},
      {"movesdown at the smallest", elevator::movesdown,
       at(INT_MIN, DOWN, UNWINDING, CLOSED, "", "", ""), "overflow check failed"},
      {"doorclosed2half_up at 7", elevator::doorclosed2half_up,
       at(7, UP, STOPPED, CLOSED, "", "", ""), "index check failed"},
      {"doorclosed2half_down at -1", elevator::doorclosed2half_down,
       at(-1, DOWN, STOPPED, CLOSED, "", "", ""), "index check failed"},
      {"doorhalf2open_up at 7", elevator::doorhalf2open_up, at(7, UP, STOPPED, HALF, "", "", ""),
       "index check failed"},
      {"doorhalf2open_down at 7", elevator::doorhalf2open_down,
       at(7, UP, STOPPED, HALF, "", "", ""), "index check failed"},
      {"upbuttonpresses(6)", [] { elevator::upbuttonpresses(6); }, {}, "index check failed"},
      {"downbuttonpresses(0)", [] { elevator::downbuttonpresses(0); }, {}, "index check failed"},
      {"floorbuttonpresses(7)", [] { elevator::floorbuttonpresses(7); }, {}, "index check failed"},
      {"floorbuttonpresses(-1)",
       [] { elevator::floorbuttonpresses(-1); },
       {},
       "index check failed"},
  };
  // The group captures what follows the file and line, to be compared with the row's phrase.
  const std::regex place(R"(elevator\.cpp:\d+ (.*))");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    snapshot::put_into_program(c.before);
    const auto outcome = fixture::run(c.fire);
    ASSERT_TRUE(outcome.failed_with(console::error_kind::failed_check));
    std::smatch match;
    // Must be a named string: the match keeps iterators into it, and they are still used after
    // regex_match returns.
    const std::string message = outcome.message();
    ASSERT_TRUE(std::regex_match(message, match, place)) << message;
    EXPECT_EQ(match[1], c.phrase);
  }
}

TEST(ElevatorTest, MovingPastTheTopThenOpeningFailsTheFloorButtonCheck) {
  snapshot::put_into_program(at(6, UP, WINDING, CLOSED, "", "", ""));
  // Succeeds although the cabin leaves the top floor; the bad floor number is noticed only when
  // the door opens and 7 is used as an index.
  elevator::movesup();
  EXPECT_EQ(elevator::floor, 7);
  const auto outcome = fixture::run(elevator::doorclosed2half_up);
  EXPECT_TRUE(outcome.failed_with(console::error_kind::failed_check));
  // The leading space makes sure the phrase stands as words of its own after the place.
  EXPECT_TRUE(outcome.message().ends_with(" index check failed"));
}

}  // namespace
