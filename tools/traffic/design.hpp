#pragma once

// The figures a lift traffic engineer designs with: the classical round trip from floor 0
// for up-peak, down-peak and two-way traffic, the car at its rated load, and the average
// waiting that the interval gives.
//
// The round trip, RTT = 2H tv + (S+1) ts + 2P tp + the turns, takes this car's figures:
// tv 1 cycle a floor, ts 5 cycles a stop (the motor stops, the door opens in 2 and closes
// in 2), tp 0 (boarding takes no cycle) and 2 cycles of turning (at the top and at floor
// 0). S and H are the expected stops and highest reversal floor of P passengers over the 6
// floors above floor 0, each floor as likely.

#include <cstdint>
#include <string>

namespace traffic {

// The expected stops of so many passengers, each to a floor above floor 0 or from one,
// S = 6 (1 - (5/6)^P), and the expected highest of their floors, H = 6 - sum over i of
// (i/6)^P for i 1 to 5.
double expected_stops(double passengers);
double expected_highest(double passengers);

// What a classical formula predicts of a round trip in cycles.
struct trip_prediction {
  double round_trip = 0;
  double stops = 0;       // all of them above floor 0: S, or Su + Sd
  double stops_up = 0;    // two-way: where the passengers from floor 0 alight, Su
  double stops_down = 0;  // and where those to floor 0 board, Sd
  double highest = 0;
};

// Up-peak, P passengers from floor 0 a trip: 2H + 5(S+1) + 2. Down-peak, P passengers to
// floor 0 a trip, is the same trip run the other way: up to the highest call, and its
// stops on the way down. Two-way, Pu up from floor 0 and Pd down to it in one trip:
// 2H + 5(Su + Sd + 1) + 2, with H of all Pu + Pd floors and the stops of each way apart.
trip_prediction up_peak_trip(double passengers);
trip_prediction down_peak_trip(double passengers);
trip_prediction two_way_trip(double up, double down);

// The traffic whose round trip a classical formula predicts: every passenger boards at
// floor 0 (up-peak), alights there (down-peak), or does one of the two, both kinds
// travelling (two-way).
enum class trip_traffic { up_peak, down_peak, two_way, other };
// "up-peak", "down-peak", "two-way"; "other".
std::string name_of(trip_traffic kind);

// The rated load of a car: 80% of the passengers it holds.
constexpr double rated_load_share = 0.8;

// The average waiting that the interval gives at a car load, as a share of the car, by
// the relation of up-peak design: 0.4 INT at loads up to 50%, and
// [0.4 + (1.8 L - 0.77)^2] INT from 50% to 80% (G. C. Barney, Elevator Traffic Handbook,
// 2003). Over 80% the car is full and the relation does not hold: the factor is 0.
double waiting_factor(double load_share);
constexpr double most_load_share_of_waiting = 0.8;

// The design figures of a car of `capacity` at its rated load under up-peak: the round
// trip, its interval (one car), the handling capacity (per 100 cycles, and in five minutes
// and as a share of the population when they are given) and the waiting from the interval.
struct rated_load {
  double load = 0;  // P, 0.8 of the capacity
  trip_prediction trip;
  double per_100_cycles = 0;      // 100 P / RTT
  double in_five_minutes = 0;     // 300 P / RTT in seconds; 0 without a cycle's length
  double population_percent = 0;  // of it; 0 without a population
  double waiting = 0;             // cycles
};
rated_load rated_load_of(int capacity, double cycle_seconds, std::int64_t population);

}  // namespace traffic
