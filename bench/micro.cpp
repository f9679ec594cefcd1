// Micro-benchmarks: the literal reader over a corpus of literals, and one controller step
// over a spread of states.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "control/controller_package.hpp"
#include "control/program_snapshot.hpp"
#include "explorer.hpp"

namespace {

// Standard input becomes a file holding the literal many times over, each on its line;
// gives how many times.
std::int64_t give_literals(const std::string& literal) {
  std::string input;
  std::int64_t count = 0;
  for (; input.size() < (1U << 20); ++count)
    input += literal + "\n";
  const int file = ::memfd_create("literals", 0);
  if (::write(file, input.data(), input.size()) != static_cast<ssize_t>(input.size())) return 0;
  ::lseek(file, 0, SEEK_SET);
  ::dup2(file, 0);
  ::close(file);
  console::open();
  return count;
}

void read_literals(benchmark::State& state, const std::string& literal) {
  const std::int64_t per_file = give_literals(literal);
  std::int64_t left = per_file;
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the library's loop
    if (left-- == 0) {
      state.PauseTiming();
      ::lseek(0, 0, SEEK_SET);
      console::open();
      left = per_file - 1;
      state.ResumeTiming();
    }
    benchmark::DoNotOptimize(console::get_integer());
  }
  state.SetItemsProcessed(state.iterations());
}

void plain(benchmark::State& s) {
  read_literals(s, "3");
}
void signed_literal(benchmark::State& s) {
  read_literals(s, "-2147483648");
}
void based(benchmark::State& s) {
  read_literals(s, "16#7FFF_FFFF#");
}
void exponent(benchmark::State& s) {
  read_literals(s, "2#1#E30");
}
void long_literal(benchmark::State& s) {
  read_literals(s, std::string(300, '0') + "6");
}
BENCHMARK(plain);
BENCHMARK(signed_literal);
BENCHMARK(based);
BENCHMARK(exponent);
BENCHMARK(long_literal);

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
