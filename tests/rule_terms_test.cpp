// The terms a rules file may look at beyond the program's own: the floor, the nearest
// call and its flags, as the controller reads them from the program's state and as the
// tools read them from a state they hold.

#include <gtest/gtest.h>

#include <string>

#include "control/controller_package.hpp"
#include "control/program_snapshot.hpp"
#include "control/rule_table.hpp"
#include "fixture.hpp"
#include "rules_file.hpp"

namespace {

using namespace fixture::values;  // NOLINT(google-build-using-namespace)
using fixture::at;
using rule_table::term;

// Follows the rules of the text for the life of the test, then the program's own again.
class RuleTermsTest : public testing::Test {
 protected:
  void follow(const std::string& text) {
    rules_ = rules_file::read("mine.rules", text);
    controller_package::follow(rules_.rows, "mine.rules", rules_.flags);
  }
  void TearDown() override { controller_package::follow(rule_table::program_rows); }

  // The term as the controller reads it in the state, checked against the tools' reading.
  static bool holds_in(const snapshot::state& s, term t) {
    snapshot::put_into_program(s);
    const bool controller = controller_package::terms()[static_cast<std::size_t>(t)];
    EXPECT_EQ(rule_table::values_of(s)[static_cast<std::size_t>(t)], controller)
        << rule_table::of(t).identifier;
    return controller;
  }

 private:
  rules_file::table rules_;
};

TEST_F(RuleTermsTest, TheFloorTermsNameTheCabinsFloor) {
  follow("r: floor_0, floor_6 -> nothing\n");
  for (const std::int32_t floor : {0, 3, 6}) {
    SCOPED_TRACE(floor);
    const snapshot::state s = at(floor, UP, STOPPED, CLOSED);
    for (std::int32_t f = 0; f <= 6; ++f) {
      const auto t =
          static_cast<term>(static_cast<std::size_t>(term::floor_0) + static_cast<std::size_t>(f));
      EXPECT_EQ(holds_in(s, t), f == floor) << f;
    }
  }
}

TEST_F(RuleTermsTest, TheNearestCallIsTheNearerSideAndNeitherAtATie) {
  follow("r: nearer_above, nearer_below -> nothing\n");
  struct nearest_case {
    const char* name = "";
    snapshot::state s;
    bool above = false;
    bool below = false;
  };
  const nearest_case cases[] = {
      {"nothing pressed", at(3, UP, STOPPED, CLOSED), false, false},
      {"a tie, one floor each way", at(3, UP, STOPPED, CLOSED, "24"), false, false},
      {"a tie, landing buttons", at(3, DOWN, STOPPED, CLOSED, "", "1", "5"), false, false},
      {"above only, however far", at(0, UP, STOPPED, CLOSED, "", "", "6"), true, false},
      {"below only", at(6, UP, STOPPED, CLOSED, "", "0", ""), false, true},
      {"the nearer below", at(2, UP, STOPPED, CLOSED, "5", "1", ""), false, true},
      {"the nearer above, more pressed below", at(3, UP, STOPPED, CLOSED, "014", "", ""), true,
       false},
      {"the cabin's own floor counts for neither", at(3, UP, STOPPED, CLOSED, "3", "3", "3"), false,
       false},
      {"its own floor beside a call below", at(3, UP, WINDING, CLOSED, "3", "", "1"), false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(holds_in(c.s, term::nearer_above), c.above);
    EXPECT_EQ(holds_in(c.s, term::nearer_below), c.below);
  }
}

// A requirement's watch reads the terms for rows the controller does not follow: the
// nearest call is there although the program's own rows never read it.
TEST_F(RuleTermsTest, TheTermsHoldTheNearestCallWhereTheRulesFollowedDoNotReadIt) {
  controller_package::follow(rule_table::program_rows);
  EXPECT_TRUE(holds_in(at(6, UP, STOPPED, OPEN, "", "0", ""), term::nearer_below));
  EXPECT_TRUE(holds_in(at(0, DOWN, STOPPED, OPEN, "5"), term::nearer_above));
}

// A flag is false at the start, changes only after its row's event, and is a term.
TEST_F(RuleTermsTest, AFlagIsSetAndClearedByItsRowsAfterTheirEvents) {
  follow(
      "flag express\n"
      "flag spare\n"
      "go: not express, door_open -> dooropen2half, set express\n"
      "stop: express, door_half -> doorhalf2closed, clear express, set spare\n"
      "wait: -> nothing\n");
  snapshot::put_into_program(at(2, UP, STOPPED, OPEN));
  EXPECT_EQ(controller_package::flags, 0U) << "following rules starts them false";
  EXPECT_FALSE(holds_in(snapshot::of_program(), term::flag_1));
  struct step {
    std::string line;
    unsigned flags;
  };
  const step steps[] = {
      {"=Controller= Door closes from Open to Half\n", 0b01},
      {"=Controller= Door closes from Half to Closed\n", 0b10},
      {"", 0b10},
  };
  for (const step& expected : steps) {
    const auto outcome = fixture::run(controller_package::controller);
    EXPECT_FALSE(outcome.failure) << outcome.message();
    EXPECT_EQ(outcome.output, expected.line);
    EXPECT_EQ(controller_package::flags, expected.flags);
    EXPECT_EQ(snapshot::of_program().flags, expected.flags) << "the snapshot carries them";
  }
  EXPECT_TRUE(holds_in(snapshot::of_program(), term::flag_2));
  // A state of no row names the flags that hold by their names.
  follow("flag express\nflag spare\nr: door_open -> nothing, set express\n");
  snapshot::state s = at(2, UP, STOPPED, CLOSED);
  s.flags = 0b11;
  snapshot::put_into_program(s);
  const auto outcome = fixture::run(controller_package::controller);
  ASSERT_TRUE(outcome.failed_with(console::error_kind::failed_check));
  EXPECT_EQ(outcome.message(),
            "mine.rules: no row holds; the terms that hold: door_closed, going_up, express, spare");
}

TEST_F(RuleTermsTest, AMotorLeftRunningAtTheEndOfTheShaftEndsTheRun) {
  follow(
      "up: not motor_running -> motorwinds\n"
      "down: not going_up, not motor_running -> motorunwinds\n"
      "on: -> nothing\n");
  struct shaft_case {
    snapshot::state s;
    std::string message;
  };
  const shaft_case cases[] = {
      {at(6, UP, STOPPED, CLOSED),
       "mine.rules: row up left the motor WINDING at floor 6, where the cabin cannot move up"},
      {at(6, UP, WINDING, CLOSED),
       "mine.rules: row on left the motor WINDING at floor 6, where the cabin cannot move up"},
      {at(0, DOWN, UNWINDING, CLOSED),
       "mine.rules: row on left the motor UNWINDING at floor 0, where the cabin cannot move "
       "down"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    snapshot::put_into_program(c.s);
    const auto outcome = fixture::run(controller_package::controller);
    ASSERT_TRUE(outcome.failed_with(console::error_kind::failed_check));
    EXPECT_EQ(outcome.message(), c.message);
  }
  // Below the top the same row runs on.
  snapshot::put_into_program(at(5, UP, WINDING, CLOSED));
  EXPECT_FALSE(fixture::run(controller_package::controller).failure);
}

}  // namespace
