#pragma once

// Passengers played through the elevator program: who arrives when, from where and to
// where, and what became of each; the profiles that make them.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.hpp"
#include "model/texts.hpp"

namespace traffic {

// A passenger's times run between moments, the ends of cycles: they arrive at the end of
// the cycle before the one in whose panel they come, and the doors begin to open at the end
// of the cycle whose report first shows them moving towards open at that floor (HALF after
// CLOSED, or OPEN after a closing HALF).
struct passenger {
  std::int64_t arrival = 0;  // the cycle in whose panel they come
  int from = 0;
  int to = 0;
  std::int64_t boarded = -1;   // the cycle at whose end they boarded, or arrival at once; -1
  std::int64_t alighted = -1;  // the cycle at whose end they alighted; -1
  bool at_once = false;        // boarded before the panel of their arrival: no wait
  // The cycles in which the doors began to open for them, at their floor (-1 when they
  // boarded at once) and at their destination (-1 until they alight).
  std::int64_t opened_at_origin = -1;
  std::int64_t opened_at_destination = -1;
  // The times a car came their way to their floor, its doors open, and was too full to
  // take them: once a visit, however long the doors stood open.
  int left_behind = 0;
};

// A press the passengers made, and when the controller cleared it.
struct press {
  texts::button_kind kind = texts::button_kind::floor;
  int floor = 0;
  std::int64_t cycle = 0;           // of the panel it was made in
  bool breaks_restriction = false;  // a button of the floor where the stopped cabin stood
  std::int64_t cleared = -1;        // the cycle whose controller step cleared it, or -1
};

// What the traffic asks of a run: its passengers in the order of arrival, and a cycle at
// which the run is cut (0: it goes on until everyone has alighted).
struct plan {
  std::vector<passenger> passengers;
  std::int64_t cycle_limit = 0;
  std::int64_t warm_up = 0;  // the first cycles, whose queues are not counted
  int capacity = 0;          // the passengers the car holds; 0: everyone
  bool keep_session = false;
  int run_descriptor = -1;  // where the program's output goes, if anywhere
};

// A round trip of the cabin, from leaving floor 0 to leaving it again: the passengers who
// boarded at floor 0 for it, its stops above floor 0, the highest floor it reached, and its
// cycles of rest (motor stopped, door closed, nothing pressed).
struct round_trip {
  std::int64_t departed = 0;   // the cycle at whose end the cabin stood at floor 1
  std::int64_t returned = -1;  // the same of the next trip; -1 for the last
  int passengers = 0;
  int returning = 0;  // alighted at floor 0 at its end
  int stops = 0;
  int highest = 0;
  std::int64_t resting = 0;
};

struct outcome {
  std::vector<passenger> passengers;
  std::vector<round_trip> trips;
  // The most passengers that stood waiting at a landing at once, and where (the lowest
  // such floor); 0 when nobody waited.
  int longest_queue = 0;
  int longest_queue_floor = 0;
  // Those waiting at floor 0 as the last passenger arrived, and as half of them had: a
  // queue that grows with the run's length is past what the car can carry.
  int lobby_backlog = 0;
  int lobby_midway = 0;
  std::vector<press> presses;
  std::int64_t cycles = 0;
  std::int64_t floors_travelled = 0;
  std::int64_t door_openings = 0;
  std::int64_t motor_starts = 0;  // the motor set running from stopped
  std::string session;            // the bytes typed, when asked for
  int run_error = 0;              // the errno of a failed write of the output, or 0
};

// Runs the program's own main loop with the passengers at its panel. Throws what the
// program's console raises, which a correct run never does.
outcome run(const plan& p);

// What the program's console raised, as the tool says it: "the program failed: KIND
// MESSAGE".
std::string failure_text(const console::error& failure);

// The last cycle in which a passenger may arrive, and so the longest run asked for.
constexpr std::int64_t longest_run = 100000000;

// What a run may ask for: it ends in a bounded time, and its passengers fit in memory.
constexpr std::int64_t most_passengers = 1000000;

enum class profile { up_peak, down_peak, interfloor, mixed, lunch };
// As --profile names them, in the enumeration's order.
constexpr std::array<std::string_view, static_cast<std::size_t>(profile::lunch) + 1> profile_names =
    {"up-peak", "down-peak", "interfloor", "mixed", "lunch"};
static_assert(!profile_names.back().empty(), "a name for every profile");

// Lunchtime's split of the passengers, in percent: in from floor 0, out to it, and between
// the floors above it; they sum to 100.
struct lunch_split {
  int in = 40;
  int out = 40;
  int between = 20;
};

// A period of demand: so many cycles from the first, arrivals at a rate of a profile.
struct period {
  std::int64_t first_cycle = 1;
  std::int64_t cycles = 0;
  double rate = 0;
  std::string rate_text{};
  profile kind = profile::up_peak;
  lunch_split split{};
  std::string profile_name{};  // as written
};

// The arrivals of every period in turn, from one stream of the seed.
std::vector<passenger> arrivals_over(const std::vector<period>& periods, std::uint64_t seed);

// Poisson arrivals at `rate` passengers per 100 cycles: `count` of them (count > 0), or
// all that arrive in the first `cycles` cycles; none arrive after longest_run.
std::vector<passenger> arrivals(profile kind, double rate, std::int64_t count, std::int64_t cycles,
                                std::uint64_t seed, lunch_split split = {});

}  // namespace traffic
