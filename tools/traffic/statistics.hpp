#pragma once

// The figures of traffic analysis on a run's passengers: waiting, transit and time to
// destination; each landing button's longest wait beside its proven bound; the presses
// that broke the restriction the bound is proven under; floors travelled and door
// openings per passenger served.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "passengers.hpp"

namespace traffic {

// The proven worst wait of each button, by its name ("up 3"), as elevator-verify --json
// gives them; a button without a figure is missing.
using bounds = std::map<std::string, std::int64_t>;

// Reads the buttons' worst waits from elevator-verify --json output; throws
// std::invalid_argument naming what is missing.
bounds read_bounds(const std::string& json);

struct figures_asked {
  std::string profile;                 // as given, or "by hand"
  std::vector<std::int64_t> over{30};  // the thresholds of the shares of long waits
  std::int64_t warm_up = 0;            // the first cycles, whose arrivals and presses
                                       // are not counted
  double cycle_seconds = 0;            // a cycle's length in seconds; 0: figures in cycles
  std::int64_t population = 0;         // of the building, for the handling capacity; 0: none
};

// The cabin's round trip from floor 0 as measured over the complete trips counted, and as
// the classical up-peak formula predicts it for the passengers a trip carried:
// RTT = 2H tv + (S+1) ts + 2P tp + the turns, with this car's figures: tv 1 cycle a floor,
// ts 5 cycles a stop (the motor stops, the door opens in 2 and closes in 2), tp 0 (boarding
// takes no cycle) and 2 cycles of turning (at the top and at floor 0); S and H are the
// expected stops and highest reversal floor over the 6 floors above floor 0.
struct round_trip_figures {
  std::size_t trips = 0;
  double mean = 0;        // cycles from leaving floor 0 to leaving it again
  double busy = 0;        // the same without the cycles of rest
  double passengers = 0;  // boarded at floor 0, per trip
  double stops = 0;       // above floor 0, per trip
  double highest = 0;     // the highest floor reached, per trip
  double predicted_stops = 0;
  double predicted_highest = 0;
  double predicted = 0;
};
round_trip_figures round_trip_of(const outcome& o, const figures_asked& asked);

// A run's main figures, in cycles: what a curve over the arrival rate draws.
struct run_figures {
  std::size_t arrived = 0;
  std::size_t served = 0;
  double waiting_mean = 0;
  std::int64_t waiting_p95 = 0;
  std::int64_t waiting_max = 0;
  double transit_mean = 0;
  double destination_mean = 0;
  std::int64_t destination_p95 = 0;
  std::int64_t destination_max = 0;
};
run_figures figures_of(const outcome& o, const figures_asked& asked);

// The cycles of five minutes at the cycle's length, at least one.
std::int64_t five_minutes(double cycle_seconds);

std::string table(const outcome& o, const bounds& b, const figures_asked& asked);
std::string json(const outcome& o, const bounds& b, const figures_asked& asked);

}  // namespace traffic
