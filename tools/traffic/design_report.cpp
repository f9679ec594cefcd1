/*
 * Words the design figures of a run, as lines of text and as members of a JSON object. The text
 * functions return finished lines, or an empty string where a figure does not apply, so their
 * results can be joined without a check. The JSON functions write into an object that the caller
 * has open, and put null under a key whose figure is missing. Both sides take their numbers from
 * the same functions, such as round_trip_of, rated_load_of and left_behind_of; a cycle length adds
 * figures in seconds, while the JSON's round trips stay in cycles.
 */
#include "design_report.hpp"

#include <cstdint>

#include "decimal.hpp"
#include "report_text.hpp"

namespace traffic {

using trace::one_decimal;

namespace {

// "2H + 5(S+1) + 2", or "(2H + 5(S+1) + 2) x 1.5 s" in seconds.
std::string formula(const std::string& terms, const unit& u) {
  return u.seconds > 0 ? "(" + terms + ") x " + shortest(u.seconds) + " s" : terms;
}
const std::string one_way_terms = "2H + 5(S+1) + 2";
const std::string two_way_terms = "2H + 5(Su + Sd + 1) + 2";

// " (40.0% of the car's 8), at most 6 (75.0% of the car's 8)", with a capacity.
std::string loads(double mean, int most, int capacity) {
  // A capacity of 0 means a car that holds everyone, so there is no share to give and nothing to
  // divide by.
  if (capacity == 0) return {};
  return " (" + share_of_car(mean, capacity) + "), at most " + std::to_string(most) + " (" +
         share_of_car(most, capacity) + ")";
}

// "300 P / RTT = 300 x 6.40 / 60.30 s = 31.8 passengers in 5 minutes, 8.0% of 400", P and
// RTT to the hundredth, so that the product recomputes to the figure given.
std::string five_minutes_capacity(double load, double seconds, double capacity,
                                  std::int64_t population) {
  // The capacity here is the passengers carried in five minutes, not the places in the car. The
  // caller works it out from unrounded figures; only the printed factors are rounded.
  std::string out = "300 P / RTT = 300 x " + two_decimals(load) + " / " + two_decimals(seconds) +
                    " s = " + one_decimal(capacity) + " passengers in 5 minutes";
  if (population > 0)
    out += ", " + one_decimal(100.0 * capacity / static_cast<double>(population)) + "% of " +
           std::to_string(population);
  return out;
}

}  // namespace

std::string handling_capacity_line(const round_trip_figures& trip, const figures_asked& asked) {
  // Five minutes can be turned into trips only when a cycle has a length in seconds, so without
  // one the line is dropped.
  if (trip.trips == 0 || trip.traffic == trip_traffic::other || asked.cycle_seconds <= 0) return {};
  // The time passed is the busy part of the trip, the same that handling_capacity divides by; with
  // the mean, rest included, the printed division would not give the printed result.
  return "handling capacity: " +
         five_minutes_capacity(carried(trip), trip.busy * asked.cycle_seconds,
                               handling_capacity(trip, asked.cycle_seconds), asked.population) +
         "\n";
}

std::string round_trip_lines(const outcome& o, const figures_asked& asked,
                             const round_trip_figures& trip) {
  // Measured trips of other traffic are left out here as well, although round_trip_json still
  // gives them.
  if (trip.trips == 0 || trip.traffic == trip_traffic::other) return {};
  const unit u{asked.cycle_seconds};
  // With one car the interval between departures is the round trip itself, so the same mean is
  // printed under both names.
  std::string out = "round trip: " + u.tenth(trip.mean) + " " + u.name() + ", " +
                    u.tenth(trip.busy) + " busy (without the rest), over " +
                    std::to_string(trip.trips) + " trips; interval " + u.tenth(trip.mean) + " " +
                    u.name() + " (one car)\n";
  // This ends the line of the measured trip, so that the prediction starts on a new one.
  const std::string where = ", " + one_decimal(trip.stops) +
                            " stops above floor 0, highest floor " + one_decimal(trip.highest) +
                            "\n";
  // It ends in an equals sign because the formula has to follow directly.
  const std::string predicted = ": round trip " + u.tenth(trip.predicted) + " " + u.name() + " = ";
  const std::string h_and_s = " with H " + one_decimal(trip.predicted_highest) + ", S " +
                              one_decimal(trip.predicted_stops) + "\n";
  // Up-peak's passengers board at floor 0, down-peak's alight there: one formula.
  const auto one_way = [&](const std::string& kind, double load, int most,
                           const std::string& whom) {
    // The kind brings its own trailing space and whom its own leading one. Up-peak passes both
    // empty and reads "classical prediction for", where down-peak reads "classical down-peak
    // prediction for", with no doubled space in either.
    return "a trip: " + one_decimal(load) + " passengers" + whom +
           loads(load, most, asked.capacity) + where + "classical " + kind + "prediction for " +
           one_decimal(load) + " passengers" + predicted + formula(one_way_terms, u) + h_and_s;
  };
  switch (trip.traffic) {
    case trip_traffic::up_peak: out += one_way("", trip.passengers, trip.most, ""); break;
    case trip_traffic::down_peak:
      out += one_way("down-peak ", trip.returning, trip.most_returning, " to floor 0");
      break;
    case trip_traffic::two_way:
      // Two-way traffic needs a wording of its own: its stops are predicted for each direction, as
      // Su and Sd, where h_and_s gives a single S.
      out += "a trip: " + one_decimal(trip.passengers) + " passengers from floor 0 and " +
             one_decimal(trip.returning) + " to it" + where;
      out += "classical two-way prediction for " + one_decimal(trip.passengers) +
             " passengers up and " + one_decimal(trip.returning) + " down" + predicted +
             formula(two_way_terms, u) + " with H " + one_decimal(trip.predicted_highest) +
             ", Su " + one_decimal(trip.predicted_stops_up) + ", Sd " +
             one_decimal(trip.predicted_stops_down) + "\n";
      break;
    // Already answered by the return at the top; the case keeps the switch complete.
    case trip_traffic::other: break;
  }
  // The waiting relation is one of up-peak design, so the other kinds of traffic end here.
  if (trip.traffic != trip_traffic::up_peak) return out;
  const waiting_from_interval w = waiting_of_interval(trip, asked.capacity);
  const times t = times_of(o, asked);
  // The mean of an empty list is 0, which would read as a measured wait of nothing; the count
  // tells the two apart.
  const std::string measured =
      t.waiting.count == 0 ? "; nobody counted boarded" : "; measured " + u.tenth(t.waiting.mean);
  const std::string load = asked.capacity > 0
                               ? "a load of " + share_of_car(trip.passengers, asked.capacity)
                               : std::string("the car holding everyone");
  // Trips and up-peak traffic are certain by now, so a factor of 0 can only come from the load: a
  // mean of 7 passengers in a car of 8 is 87.5%.
  if (w.factor == 0)
    return out + "waiting from the interval: none: " + load +
           " is over 80%, where the relation does not hold" + measured + "\n";
  // A mean trip of 40 cycles at a load of 40% gives 0.40 x 40.0 = 16.0.
  return out + "waiting from the interval: " + two_decimals(w.factor) + " x " + u.tenth(trip.mean) +
         " = " + u.tenth(w.waiting) + " " + u.name() + " at " + load + measured + "\n";
}

std::string rated_load_lines(const figures_asked& asked) {
  if (asked.capacity == 0) return {};
  const unit u{asked.cycle_seconds};
  // This rests on the capacity alone and on no measured trip, so the figures are the same whatever
  // traffic the run had.
  const rated_load r = rated_load_of(asked.capacity, asked.cycle_seconds, asked.population);
  std::string out = "at rated load, 80% of the car's " + std::to_string(asked.capacity) + ": P " +
                    one_decimal(r.load) + ", round trip " + u.tenth(r.trip.round_trip) + " " +
                    u.name() + " = " + formula(one_way_terms, u) + " with H " +
                    one_decimal(r.trip.highest) + ", S " + one_decimal(r.trip.stops) +
                    "; interval " + u.tenth(r.trip.round_trip) + " " + u.name() + " (one car)\n";
  out += "  handling capacity 100 P / RTT = " + one_decimal(r.per_100_cycles) +
         " passengers per 100 cycles";
  // Without a cycle length in_five_minutes is 0 and means nothing, so this part is left out.
  if (asked.cycle_seconds > 0)
    out += "; " + five_minutes_capacity(r.load, r.trip.round_trip * asked.cycle_seconds,
                                        r.in_five_minutes, asked.population);
  // The waiting comes from the unrounded factor 0.8489, which is printed to the hundredth as 0.85.
  out += "\n  waiting from the interval: " + two_decimals(waiting_factor(rated_load_share)) +
         " x " + u.tenth(r.trip.round_trip) + " = " + u.tenth(r.waiting) + " " + u.name() + "\n";
  return out;
}

std::string left_behind_line(const outcome& o, const figures_asked& asked) {
  if (asked.capacity == 0) return {};
  const left_behind_figures l = left_behind_of(o, asked);
  if (l.passengers == 0) return "left behind by a full car: nobody\n";
  // Somebody whom a full car left behind twice counts as one passenger and as two times.
  return "left behind by a full car: " + std::to_string(l.passengers) +
         (l.passengers == 1 ? " passenger, " : " passengers, ") + std::to_string(l.times) +
         (l.times == 1 ? " time" : " times") + " in all\n";
}

namespace {

double starts_per_100_cycles(const outcome& o) {
  // A run of no cycles gives 0 rather than a division by zero.
  return o.cycles > 0 ? 100.0 * static_cast<double>(o.motor_starts) / static_cast<double>(o.cycles)
                      : 0;
}
double starts_per_hour(const outcome& o, double cycle_seconds) {
  // A hundred cycles last 100 x cycle_seconds: 12 starts per 100 cycles at 1.5 s a cycle are 3600
  // x 12 / 150 = 288 an hour. The callers ask only when cycle_seconds is above 0.
  return 3600 * starts_per_100_cycles(o) / (100 * cycle_seconds);
}

}  // namespace

std::string motor_starts_line(const outcome& o, const figures_asked& asked) {
  // No warm-up is taken off here, neither from the starts nor from the cycles, unlike the figures
  // of passengers and trips.
  return "motor starts: " + std::to_string(o.motor_starts) + ", " +
         one_decimal(starts_per_100_cycles(o)) + " per 100 cycles" +
         (asked.cycle_seconds > 0
              ? ", " + one_decimal(starts_per_hour(o, asked.cycle_seconds)) + " per hour"
              : std::string{}) +
         "\n";
}

void round_trip_json(json_text::writer& out, const outcome& o, const figures_asked& asked) {
  const round_trip_figures trip = round_trip_of(o, asked);
  out.key("round_trip");
  // Without a counted trip the whole value is null, so the prediction and the waiting, which are
  // nested in it, do not appear either.
  if (trip.trips == 0) {
    out.null();
    return;
  }
  // The chain ends on the key "predicted" with its value still owed; each branch below must write
  // exactly one value first. member_raw takes text that is already JSON, here numbers rounded to
  // one decimal.
  out.object()
      .member("trips", trip.trips)
      .member_raw("mean", one_decimal(trip.mean))
      .member_raw("busy", one_decimal(trip.busy))
      .member_raw("interval", one_decimal(trip.mean))
      .member_raw("passengers", one_decimal(trip.passengers))
      .member("most_passengers", trip.most)
      .member_raw("passengers_to_floor_0", one_decimal(trip.returning))
      .member("most_passengers_to_floor_0", trip.most_returning)
      .member_raw("stops", one_decimal(trip.stops))
      .member_raw("highest", one_decimal(trip.highest))
      .key("predicted");
  if (trip.traffic == trip_traffic::other) {
    // The reason becomes a member beside "predicted", not inside it.
    out.null().member("not_predicted", why_not_predicted(o, asked));
  } else {
    out.object()
        .member("traffic", name_of(trip.traffic))
        .member_raw("round_trip", one_decimal(trip.predicted))
        .member_raw("stops", one_decimal(trip.predicted_stops));
    // The one-way predictions leave these two at 0, so they are written for two-way traffic only.
    if (trip.traffic == trip_traffic::two_way)
      out.member_raw("stops_up", one_decimal(trip.predicted_stops_up))
          .member_raw("stops_down", one_decimal(trip.predicted_stops_down));
    // This closes "predicted" alone; "round_trip" stays open for the waiting.
    out.member_raw("highest", one_decimal(trip.predicted_highest)).end_object();
  }
  const waiting_from_interval w = waiting_of_interval(trip, asked.capacity);
  out.key("waiting_from_interval");
  // waiting_of_interval sets why on each path that leaves the factor at 0, so a null here comes
  // with its reason.
  if (w.factor == 0) {
    out.null().member("not_estimated", w.why);
  } else {
    out.object()
        .member_raw("factor", two_decimals(w.factor))
        .member_raw("waiting", one_decimal(w.waiting))
        .member_raw("load_percent",
                    asked.capacity > 0 ? one_decimal(100 * w.load_share) : std::string("null"))
        .end_object();
  }
  out.end_object();
}

void design_json(json_text::writer& out, const outcome& o, const figures_asked& asked) {
  out.key("rated_load");
  if (asked.capacity == 0) {
    out.null();
  } else {
    const rated_load r = rated_load_of(asked.capacity, asked.cycle_seconds, asked.population);
    const bool seconds = asked.cycle_seconds > 0;
    out.object()
        .member("percent_of_car", 80)
        .member_raw("passengers", one_decimal(r.load))
        .member_raw("round_trip", one_decimal(r.trip.round_trip))
        .member_raw("stops", one_decimal(r.trip.stops))
        .member_raw("highest", one_decimal(r.trip.highest))
        .member_raw("interval", one_decimal(r.trip.round_trip))
        .member_raw("handling_capacity_per_100_cycles", one_decimal(r.per_100_cycles))
        .member_raw("handling_capacity", seconds ? one_decimal(r.in_five_minutes) : "null")
        .member_raw("population_percent",
                    seconds && asked.population > 0 ? one_decimal(r.population_percent) : "null")
        .member_raw("waiting_from_interval", one_decimal(r.waiting))
        .end_object();
  }
  out.key("left_behind");
  if (asked.capacity == 0) {
    out.null();
  } else {
    const left_behind_figures l = left_behind_of(o, asked);
    out.object().member("passengers", l.passengers).member("times", l.times).end_object();
  }
  out.member("motor_starts", o.motor_starts)
      .member_raw("motor_starts_per_100_cycles", one_decimal(starts_per_100_cycles(o)))
      .member_raw(
          "motor_starts_per_hour",
          asked.cycle_seconds > 0 ? one_decimal(starts_per_hour(o, asked.cycle_seconds)) : "null");
}

}  // namespace traffic
