#pragma once

// The figures of a run's passengers, worked out and not yet written: their times between
// the moments traffic analysis counts, by direction, floor and bin; each landing button's
// presses and longest wait; the cabin's round trips from floor 0; the busiest five
// minutes. The report writes them as a table or as JSON.

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "design.hpp"
#include "model/snapshot.hpp"
#include "passengers.hpp"

namespace traffic {

// The proven worst wait of each button, by its name ("up 3"), as elevator-verify --json
// gives them; a button without a figure is missing, one that can wait for ever has
// waits_for_ever, and every button of rules whose proof fails has unproven: no wait is
// over either.
using bounds = std::map<std::string, std::int64_t>;
constexpr std::int64_t waits_for_ever = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t unproven = std::numeric_limits<std::int64_t>::min();

// A bound as the tables say it; `why` says why a bound is unproven.
inline std::string bound_text(std::int64_t bound, const std::string& why) {
  if (bound == waits_for_ever) return "none: can wait for ever";
  if (bound == unproven) return "none: " + why;
  return std::to_string(bound);
}

// True when the bound is a number that a wait can be over.
constexpr bool is_bound(std::int64_t bound) {
  return bound >= 0 && bound != waits_for_ever;
}

struct figures_asked {
  std::string profile;                 // as given, or "by hand"
  std::vector<std::int64_t> over{30};  // the thresholds of the shares of long waits
  std::int64_t warm_up = 0;            // the first cycles, whose arrivals and presses
                                       // are not counted
  double cycle_seconds = 0;            // a cycle's length in seconds; 0: figures in cycles
  std::int64_t population = 0;         // of the building, for the handling capacity; 0: none
  double rate_percent = 0;        // the rate as a share of the population in five minutes; 0: none
  double rate = 0;                // and in passengers per 100 cycles
  int capacity = 0;               // the passengers the car holds; 0: everyone
  std::vector<period> periods{};  // of a day's demand, each with its figures
  std::string unproven{};         // why the bounds are unproven: "the proof fails ..."
};

// The cabin's round trip from floor 0 as measured over the complete trips counted, and as
// the classical formula of the run's traffic predicts it for the passengers a trip carried
// (design.hpp).
struct round_trip_figures {
  std::size_t trips = 0;
  double mean = 0;        // cycles from leaving floor 0 to leaving it again
  double busy = 0;        // the same without the cycles of rest
  double passengers = 0;  // boarded at floor 0, per trip
  int most = 0;           // the most a trip carried from floor 0
  double returning = 0;   // alighted at floor 0, per trip
  int most_returning = 0;
  double stops = 0;    // above floor 0, per trip
  double highest = 0;  // the highest floor reached, per trip
  trip_traffic traffic = trip_traffic::other;
  // The prediction, where the traffic has a formula.
  double predicted_stops = 0;
  double predicted_stops_up = 0;    // two-way
  double predicted_stops_down = 0;  // two-way
  double predicted_highest = 0;
  double predicted = 0;
};
round_trip_figures round_trip_of(const outcome& o, const figures_asked& asked);

// The kind of the run's traffic, whatever made it, from the passengers counted: up-peak
// when every one boards at floor 0, as the classical formula of the round trip supposes,
// down-peak when every one alights there, two-way when every one does one of the two.
trip_traffic traffic_of(const outcome& o, const figures_asked& asked);
// Why the round trip of other traffic has no prediction.
std::string why_not_predicted(const outcome& o, const figures_asked& asked);

// The passengers a trip carries to or from floor 0, as the traffic counts them: up from
// it, down to it, or both.
double carried(const round_trip_figures& trip);

// The average waiting from the interval of up-peak traffic (design.hpp), at the car's
// load, beside the measured one: 0 with `why` saying why there is none.
struct waiting_from_interval {
  double factor = 0;
  double waiting = 0;     // cycles
  double load_share = 0;  // of the car; 0 when it holds everyone
  std::string why;
};
waiting_from_interval waiting_of_interval(const round_trip_figures& trip, int capacity);

// How many passengers counted a full car left behind at least once, and how many times
// in all.
struct left_behind_figures {
  std::size_t passengers = 0;
  std::int64_t times = 0;
};
left_behind_figures left_behind_of(const outcome& o, const figures_asked& asked);

// A run's main figures, in cycles: what a curve over the arrival rate draws.
struct run_figures {
  std::size_t arrived = 0;
  std::size_t boarded = 0;  // the waits counted: without any, the waiting figures are none
  std::size_t served = 0;   // without any, the transit and destination figures are none
  double waiting_mean = 0;
  std::int64_t waiting_p95 = 0;
  std::int64_t waiting_max = 0;
  double transit_mean = 0;
  double destination_mean = 0;
  std::int64_t destination_p95 = 0;
  std::int64_t destination_max = 0;
  std::int64_t lobby_backlog = 0;  // waiting at floor 0 as the last passenger arrived
  std::int64_t lobby_midway = 0;   // and as half of them had
  // The round trips from floor 0 counted in full (none: the figures below are 0).
  std::size_t trips = 0;
  double round_trip = 0;  // cycles, the interval of one car
  double busy = 0;        // the same without the rest
  double load = 0;        // passengers boarded at floor 0, P
  double stops = 0;       // S
  double highest = 0;     // H
};
run_figures figures_of(const outcome& o, const figures_asked& asked);

// The passengers the car carries in five minutes at the round trip's load: 300 P / RTT,
// with the round trip without its rest in seconds, as the classical formulas count it.
double handling_capacity(const round_trip_figures& trip, double cycle_seconds);

// The cycles of five minutes at the cycle's length, at least one.
std::int64_t five_minutes(double cycle_seconds);

// Mean, median, 95th percentile (nearest rank) and maximum of some times in cycles.
struct spread {
  std::size_t count = 0;
  double mean = 0;
  double median = 0;
  std::int64_t p95 = 0;
  std::int64_t max = 0;
};
spread spread_of(std::vector<std::int64_t> times);

// A passenger's moments, as ends of cycles, and the times between them.
std::int64_t arrival_moment(const passenger& p);
std::int64_t waiting_ends(const passenger& p);
std::int64_t waiting_time(const passenger& p);
std::int64_t to_destination(const passenger& p);

// True when the passenger arrived after the warm-up.
bool counted(const passenger& p, const figures_asked& asked);

// The times of the passengers counted.
struct times {
  spread waiting;
  spread transit;
  spread destination;
  spread waiting_up;    // of the passengers going up
  spread waiting_down;  // and down
  std::size_t arrived = 0;
  std::size_t served = 0;
  std::size_t left_waiting = 0;   // when the figures are made: arrived, not boarded
  std::size_t left_riding = 0;    // boarded, not alighted
  std::vector<std::size_t> over;  // by threshold
};
times times_of(const outcome& o, const figures_asked& asked);

// A press's button, "up 3", and its wait from the press to the cycle that cleared it,
// both counted.
std::string name_of(const press& q);
std::int64_t wait_of(const press& q);

// A landing button's presses and the longest wait of those cleared.
struct landing {
  std::string name;
  std::int64_t presses = 0;
  std::int64_t longest = -1;  // none cleared
  std::int64_t bound = 0;
};
std::vector<landing> landings_of(const outcome& o, const bounds& b, const figures_asked& asked);

// A press counted whose wait went over its button's bound, and the first press that broke
// the restriction the bound is proven under while it waited, which voids the bound; with
// none, the wait contradicts the proof.
struct over_bound {
  const press* waited = nullptr;
  const press* broke = nullptr;
};
std::vector<over_bound> over_bounds(const outcome& o, const bounds& b, const figures_asked& asked);

// The presses counted, and of them those that broke the restriction.
std::pair<std::int64_t, std::int64_t> breaks_of(const outcome& o, const figures_asked& asked);

// A figure of the windows of so many cycles that lie within the counted cycles, and the
// first cycle of the earliest window that has it.
struct window_figure {
  double value = 0;
  std::int64_t first_cycle = 0;
  std::int64_t last_cycle = 0;
};

// The most passengers who alighted within any window of so many cycles; none when the
// counted cycles are fewer.
std::optional<window_figure> most_carried(const outcome& o, const figures_asked& asked,
                                          std::int64_t window);

// The worst mean waiting and time to destination of the served passengers arriving
// within any window of so many cycles that holds one; none when no window does.
struct worst_window {
  std::optional<window_figure> waiting;
  std::optional<window_figure> destination;
};
worst_window worst_of(const outcome& o, const figures_asked& asked, std::int64_t window);

// The waits of the passengers counted who boarded, by the floor they came from, and in
// bins of ten cycles.
struct waits_by {
  std::array<std::vector<std::int64_t>, snapshot::floors> floor;
  std::vector<std::size_t> bins;  // bins[k]: waits of 10k to 10k+9 cycles
  // The served passengers' transit and time to destination, by the floor they went to.
  std::array<std::vector<std::int64_t>, snapshot::floors> transit_to;
  std::array<std::vector<std::int64_t>, snapshot::floors> destination_to;
};
constexpr std::int64_t bin_cycles = 10;
waits_by waits_of(const outcome& o, const figures_asked& asked);

}  // namespace traffic
