// Micro-benchmarks of one controller step over a spread of states. The program's
// modules run on the explorer's console, which writes the announcements nowhere.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "control/controller_package.hpp"
#include "control/program_snapshot.hpp"
#include "state.hpp"

namespace {

// Every combination of floor, direction, motor, door and flag that the controller meets,
// with a spread of buttons.
std::vector<snapshot::state> spread() {
  std::vector<snapshot::state> states;
  std::uint32_t buttons = 12345;
  for (std::int32_t floor = 0; floor <= 6; ++floor) {
    for (int d = 0; d < 2; ++d) {
      for (int m = 0; m < 3; ++m) {
        for (int door = 0; door < 3; ++door) {
          if (m != 2 && door != 2) continue;  // a running motor has the door closed
          for (int closing = 0; closing < 2; ++closing) {
            buttons = buttons * 1103515245U + 12345U;
            states.push_back(
                verify::unpacked({floor, static_cast<direction_package::direction_type>(d),
                                  static_cast<motor_package::motor_type>(m),
                                  static_cast<door_package::door_type>(door), closing == 1,
                                  (buttons >> 8U) & 0x7FFFFU}));
          }
        }
      }
    }
  }
  return states;
}

void choose_rule(benchmark::State& state) {
  const std::vector<snapshot::state> states = spread();
  std::size_t next = 0;
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the library's loop
    snapshot::put_into_program(states[next]);
    next = (next + 1) % states.size();
    benchmark::DoNotOptimize(controller_package::choose());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(choose_rule);

// The whole step; the explorer's console writes its announcement nowhere.
void controller_step(benchmark::State& state) {
  const std::vector<snapshot::state> states = spread();
  std::size_t next = 0;
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the library's loop
    snapshot::put_into_program(states[next]);
    next = (next + 1) % states.size();
    controller_package::controller();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(controller_step);

}  // namespace

BENCHMARK_MAIN();
