#include "actors/elevator_package.hpp"

#include <gtest/gtest.h>

#include "fixture.hpp"

namespace {

using namespace fixture::values;  // NOLINT(google-build-using-namespace)

TEST(CabinTest, MovesOneFloorWhileTheMotorRunsWithinTheEndFloors) {
  struct cabin_case {
    fixture::state before;
    const char* line = nullptr;
    std::int32_t floor_after = 0;
  };
  const cabin_case cases[] = {
      {{0, UP, STOPPED, OPEN, "", "", ""}, "", 0},
      {{3, DOWN, STOPPED, CLOSED, "", "", ""}, "", 3},
      {{5, UP, WINDING, CLOSED, "", "", ""}, "=Elevator= Moves Up\n", 6},
      {{6, UP, WINDING, CLOSED, "", "", ""}, "", 6},
      {{1, DOWN, UNWINDING, CLOSED, "", "", ""}, "=Elevator= Moves Down\n", 0},
      {{0, DOWN, UNWINDING, CLOSED, "", "", ""}, "", 0},
      // The direction, the door and the buttons play no part.
      {{2, DOWN, WINDING, OPEN, "2", "2", "2"}, "=Elevator= Moves Up\n", 3},
      {{2, UP, UNWINDING, HALF, "", "", ""}, "=Elevator= Moves Down\n", 1},
      // Beyond the end floors the tests are for inequality alone.
      {{7, UP, WINDING, CLOSED, "", "", ""}, "=Elevator= Moves Up\n", 8},
      {{-1, DOWN, UNWINDING, CLOSED, "", "", ""}, "=Elevator= Moves Down\n", -2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(fixture::describe(c.before));
    fixture::set_state(c.before);
    const auto outcome = fixture::run(elevator_package::cabin);
    EXPECT_FALSE(outcome.failure);
    EXPECT_EQ(outcome.output, c.line);
    fixture::state after = c.before;
    after.floor = c.floor_after;
    EXPECT_EQ(fixture::current_state(), after);
  }
}

}  // namespace
