/*
 * Makes a run's passengers from a seed. For each cycle a Poisson draw says how many arrive, and
 * trip then picks each one's floors by the profile. The draws of a call come from one generator,
 * so the same arguments give the same passengers, and adding, dropping or reordering a draw can
 * change those that follow.
 */
#include "passengers.hpp"

#include <cmath>

#include "model/floor_package.hpp"
#include "random.hpp"

namespace traffic {

namespace {
constexpr int top_floor = floor_package::top_floor;
}  // namespace

namespace {
// Arrivals in a cycle: Poisson with mean `mean`, by Knuth's product of uniforms.
int poisson(cli::random& r, double mean) {
  const double limit = std::exp(-mean);
  int count = 0;
  double product = r.unit();
  while (product > limit) {
    ++count;
    product *= r.unit();
  }
  return count;
}

// A trip between two floors above floor 0.
passenger between_upper_floors(cli::random& r) {
  passenger p;
  p.from = 1 + r.below(top_floor);
  p.to = 1 + r.below(top_floor - 1);
  // A draw at or above the origin moves up one, which leaves the origin out and keeps the five
  // other floors equally likely: from 3, the draws 1 to 5 become 1, 2, 4, 5, 6.
  if (p.to >= p.from) ++p.to;
  return p;
}

passenger trip(profile kind, cli::random& r, const lunch_split& split) {
  passenger p;
  const auto upper = [&] { return 1 + r.below(top_floor); };  // 1 to 6
  switch (kind) {
    case profile::up_peak:
      p.from = 0;
      p.to = upper();
      break;
    case profile::down_peak:
      p.from = upper();
      p.to = 0;
      break;
    case profile::interfloor:
      p.from = r.below(top_floor + 1);
      p.to = r.below(top_floor);
      if (p.to >= p.from) ++p.to;
      break;
    case profile::mixed:
      if (r.below(2) == 0) {
        p = trip(r.below(2) == 0 ? profile::up_peak : profile::down_peak, r, split);
      } else {
        p = between_upper_floors(r);
      }
      break;
    case profile::lunch: {
      const int share = r.below(100);
      // With the default split, shares 0 to 39 go up from floor 0, 40 to 79 go down to it, and 80
      // to 99 travel between upper floors.
      if (share < split.in) {
        p = trip(profile::up_peak, r, split);
      } else if (share < split.in + split.out) {
        p = trip(profile::down_peak, r, split);
      } else {
        p = between_upper_floors(r);
      }
      break;
    }
  }
  return p;
}
}  // namespace

std::vector<passenger> arrivals(profile kind, double rate, std::int64_t count, std::int64_t cycles,
                                std::uint64_t seed, lunch_split split) {
  cli::random r(seed);
  std::vector<passenger> all;
  for (std::int64_t cycle = 1;
       cycle <= longest_run &&
       (count > 0 ? static_cast<std::int64_t>(all.size()) < count : cycle <= cycles);
       ++cycle) {
    for (int n = poisson(r, rate / 100.0); n > 0; --n) {
      // The count can be reached partway through a cycle; the rest of that cycle's arrivals are
      // then dropped, so the list never exceeds count.
      if (count > 0 && static_cast<std::int64_t>(all.size()) == count) break;
      passenger p = trip(kind, r, split);
      p.arrival = cycle;
      all.push_back(p);
    }
  }
  return all;
}

std::vector<passenger> arrivals_over(const std::vector<period>& periods, std::uint64_t seed) {
  cli::random r(seed);
  std::vector<passenger> all;
  for (const period& p : periods) {
    for (std::int64_t cycle = p.first_cycle; cycle < p.first_cycle + p.cycles; ++cycle) {
      for (int n = poisson(r, p.rate / 100.0); n > 0; --n) {
        passenger arriving = trip(p.kind, r, p.split);
        arriving.arrival = cycle;
        all.push_back(arriving);
      }
    }
  }
  return all;
}

}  // namespace traffic
