/*
 * Checks a single step of the cabin from states put into the program: the line written, the new
 * floor, and that nothing else changes. The motor alone gives the way, winding up and unwinding
 * down, and the cabin stays put at 6 or 0.
 */
#include "actors/elevator_package.hpp"

#include <gtest/gtest.h>

#include "control/program_snapshot.hpp"
#include "fixture.hpp"

namespace {

using namespace fixture::values;  // NOLINT(google-build-using-namespace)
using fixture::at;

TEST(CabinTest, MovesOneFloorWhileTheMotorRunsWithinTheEndFloors) {
  struct cabin_case {
    snapshot::state before;
    const char* line = nullptr;
    std::int32_t floor_after = 0;
  };
  const cabin_case cases[] = {
      {at(0, UP, STOPPED, OPEN, "", "", ""), "", 0},
      {at(3, DOWN, STOPPED, CLOSED, "", "", ""), "", 3},
      {at(5, UP, WINDING, CLOSED, "", "", ""), "=Elevator= Moves Up\n", 6},
      {at(6, UP, WINDING, CLOSED, "", "", ""), "", 6},
      {at(1, DOWN, UNWINDING, CLOSED, "", "", ""), "=Elevator= Moves Down\n", 0},
      {at(0, DOWN, UNWINDING, CLOSED, "", "", ""), "", 0},
      // The direction, the door and the buttons play no part.
      {at(2, DOWN, WINDING, OPEN, "2", "2", "2"), "=Elevator= Moves Up\n", 3},
      {at(2, UP, UNWINDING, HALF, "", "", ""), "=Elevator= Moves Down\n", 1},
      // Beyond the end floors the tests are for inequality alone.
      {at(7, UP, WINDING, CLOSED, "", "", ""), "=Elevator= Moves Up\n", 8},
      {at(-1, DOWN, UNWINDING, CLOSED, "", "", ""), "=Elevator= Moves Down\n", -2},
  };
  for (const auto& c : cases) {
    // The cases have no names, so the starting state itself identifies a failing one.
    SCOPED_TRACE(fixture::describe(c.before));
    snapshot::put_into_program(c.before);
    const auto outcome = fixture::run(elevator_package::cabin);
    EXPECT_FALSE(outcome.failure);
    EXPECT_EQ(outcome.output, c.line);
    // The expected state is a copy of the starting one with only the floor replaced, so a change
    // to a button, the door or the motor would fail too.
    snapshot::state after = c.before;
    after.floor = c.floor_after;
    EXPECT_EQ(snapshot::of_program(), after);
  }
}

}  // namespace
