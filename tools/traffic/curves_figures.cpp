/*
 * Turns the runs of one rate into estimates over its seeds, and words the unit and the run
 * description for headings. A caller passes the factor from unit_of to of_rate and labels the
 * times with unit_name.
 */
#include "curves_figures.hpp"

#include <array>
#include <cstdint>

namespace traffic {

rate_figures of_rate(const std::vector<curve_run>& runs, std::size_t rate, double unit) {
  // One slot for each member of rate_figures, in its order: the return below fills the struct by
  // position.
  std::array<std::vector<double>, 8> v;
  for (const curve_run& r : runs) {
    if (r.rate != rate) continue;
    const run_figures& f = r.figures;
    // Counted even when zero, so served can rest on more runs than the times do.
    v[0].push_back(static_cast<double>(f.served));
    // A run in which nobody boarded has no waits, and one in which nobody was served no
    // travel: it is left out of those figures' means.
    if (f.boarded > 0) {
      v[1].push_back(f.waiting_mean * unit);
      v[2].push_back(static_cast<double>(f.waiting_p95) * unit);
      v[3].push_back(static_cast<double>(f.waiting_max) * unit);
    }
    if (f.served > 0) {
      v[4].push_back(f.transit_mean * unit);
      v[5].push_back(f.destination_mean * unit);
      v[6].push_back(static_cast<double>(f.destination_p95) * unit);
      v[7].push_back(static_cast<double>(f.destination_max) * unit);
    }
  }
  return {estimate_of(v[0]), estimate_of(v[1]), estimate_of(v[2]), estimate_of(v[3]),
          estimate_of(v[4]), estimate_of(v[5]), estimate_of(v[6]), estimate_of(v[7])};
}

// With 2.5 seconds a cycle, a wait of 12 cycles becomes 30. The test must match the one in
// unit_name.
double unit_of(const curve_plan& plan) {
  return plan.asked.cycle_seconds > 0 ? plan.asked.cycle_seconds : 1;
}
std::string unit_name(const curve_plan& plan) {
  return plan.asked.cycle_seconds > 0 ? "seconds" : "cycles";
}

// The seed range is inclusive: 5 seeds from 7 read "7 to 11".
std::string runs_made(const curve_plan& plan) {
  return (plan.passengers > 0 ? std::to_string(plan.passengers) + " passengers"
                              : std::to_string(plan.cycles) + " cycles") +
         " a run, " + std::to_string(plan.seeds) + " seeds a rate (" +
         std::to_string(plan.first_seed) + " to " +
         std::to_string(plan.first_seed + static_cast<std::uint64_t>(plan.seeds) - 1) + ")" +
         (plan.asked.capacity > 0 ? ", a car of " + std::to_string(plan.asked.capacity) : "");
}

}  // namespace traffic
