// Micro-benchmarks of the literal reader over a corpus of literals, read from a file on
// standard input through the program's own console.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "console/console.hpp"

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

}  // namespace

BENCHMARK_MAIN();
