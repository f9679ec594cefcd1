/*
 * Works out lift design figures in closed form from an average number of passengers. The expected
 * stops and highest floor feed classical_trip, which adds up a round trip in cycles, and
 * rated_load_of derives capacity and waiting from such a trip. Passenger numbers are doubles
 * because callers pass means and shares, such as 6.4.
 */
#include "design.hpp"

#include <cmath>

#include "model/floor_package.hpp"

namespace traffic {

namespace {

constexpr double floors_above = floor_package::top_floor;
constexpr double floor_cycles = 1;
constexpr double stop_cycles = 5;
constexpr double boarding_cycles = 0;
constexpr double turning_cycles = 2;

// The trip of so many stops, up to the highest floor and back, and of so many passengers
// boarding and alighting.
double classical_trip(double highest, double stops, double passengers) {
  return 2 * highest * floor_cycles + (stops + 1) * stop_cycles + 2 * passengers * boarding_cycles +
         turning_cycles;
}

}  // namespace

double expected_stops(double passengers) {
  // The power is the chance that no passenger picks a given floor. One passenger gives 1 stop, 6.4
  // give about 4.1.
  return floors_above * (1 - std::pow(1 - 1 / floors_above, passengers));
}

double expected_highest(double passengers) {
  double highest = floors_above;
  // Each term is the chance that nobody goes above floor i; one passenger gives 6 - 15/6 = 3.5.
  for (int i = 1; i < floor_package::top_floor; ++i)
    highest -= std::pow(i / floors_above, passengers);
  return highest;
}

trip_prediction up_peak_trip(double passengers) {
  trip_prediction p;
  p.stops = expected_stops(passengers);
  p.highest = expected_highest(passengers);
  p.round_trip = classical_trip(p.highest, p.stops, passengers);
  return p;
}

trip_prediction down_peak_trip(double passengers) {
  return up_peak_trip(passengers);
}

trip_prediction two_way_trip(double up, double down) {
  trip_prediction p;
  p.stops_up = expected_stops(up);
  p.stops_down = expected_stops(down);
  p.stops = p.stops_up + p.stops_down;
  p.highest = expected_highest(up + down);
  p.round_trip = classical_trip(p.highest, p.stops, up + down);
  return p;
}

std::string name_of(trip_traffic kind) {
  switch (kind) {
    case trip_traffic::up_peak: return "up-peak";
    case trip_traffic::down_peak: return "down-peak";
    case trip_traffic::two_way: return "two-way";
    case trip_traffic::other: break;
  }
  return "other";
}

double waiting_factor(double load_share) {
  if (load_share <= 0.5) return 0.4;
  // Callers test for this 0 to tell that there is no estimate.
  if (load_share > most_load_share_of_waiting) return 0;
  const double off = 1.8 * load_share - 0.77;
  // At a load of 0.8, off is 0.67 and the factor 0.4 + 0.4489 = 0.8489.
  return 0.4 + off * off;
}

rated_load rated_load_of(int capacity, double cycle_seconds, std::int64_t population) {
  rated_load r;
  r.load = rated_load_share * capacity;
  // A capacity of 8 gives a load of 6.4, a trip of about 38.9 cycles and 16.5 passengers per 100
  // cycles.
  r.trip = up_peak_trip(r.load);
  r.per_100_cycles = 100 * r.load / r.trip.round_trip;
  if (cycle_seconds > 0) r.in_five_minutes = 300 * r.load / (r.trip.round_trip * cycle_seconds);
  if (cycle_seconds > 0 && population > 0)
    r.population_percent = 100 * r.in_five_minutes / static_cast<double>(population);
  r.waiting = waiting_factor(rated_load_share) * r.trip.round_trip;
  return r;
}

}  // namespace traffic
