// The traffic tool's design figures: the classical round trip of each kind of traffic,
// the car at its rated load, the waiting from the interval, who a full car left behind,
// the motor's starts, rates as a share of the population and the figures over time; each
// worked out again from the run's own records.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "design.hpp"
#include "figures.hpp"
#include "passengers.hpp"
#include "process.hpp"
#include "series.hpp"
#include "statistics.hpp"

namespace {

const traffic::bounds& proven() {
  static const traffic::bounds table = traffic::read_bounds(process::read_file(BOUNDS_FILE));
  return table;
}

traffic::outcome run_of(traffic::profile kind, double rate, std::int64_t passengers,
                        std::uint64_t seed, int capacity = 0, traffic::lunch_split split = {}) {
  traffic::plan p;
  p.passengers = traffic::arrivals(kind, rate, passengers, 0, seed, split);
  p.capacity = capacity;
  return traffic::run(p);
}

// The formulas as a traffic engineer writes them, over the 6 floors above floor 0: the
// expected stops of P passengers and the expected highest of their floors.
double stops_of(double p) {
  return 6 * (1 - std::pow(5.0 / 6, p));
}
double highest_of(double p) {
  double h = 6;
  for (int i = 1; i <= 5; ++i)
    h -= std::pow(i / 6.0, p);
  return h;
}

// The trips made in full, from the trips' records: their passengers up from floor 0 and
// down to it, and their cycles without rest.
struct trips_made {
  double count = 0;
  double up = 0;
  double down = 0;
  double busy = 0;
};
trips_made trips_of(const traffic::outcome& o) {
  trips_made t;
  for (const traffic::round_trip& trip : o.trips) {
    if (trip.returned < 0) continue;
    ++t.count;
    t.up += trip.passengers;
    t.down += trip.returning;
    t.busy += static_cast<double>(trip.returned - trip.departed - trip.resting);
  }
  t.up /= t.count;
  t.down /= t.count;
  t.busy /= t.count;
  return t;
}

// Down-peak is up-peak run the other way, and two-way the two in one trip: at a light and
// a busy rate, each prediction is its formula for the passengers the trips carried, and the
// round trip without rest is near it; traffic between the floors above floor 0 has none,
// and says how much of it there was.
TEST(TrafficDesignTest, EachTrafficsRoundTripIsItsClassicalPrediction) {
  struct kind_case {
    const char* name = "";
    traffic::profile kind = traffic::profile::up_peak;
    traffic::lunch_split split{};
    traffic::trip_traffic traffic = traffic::trip_traffic::other;
    double within = 0;  // of the prediction, the busy round trip measured
  };
  const kind_case cases[] = {
      {"down-peak", traffic::profile::down_peak, {}, traffic::trip_traffic::down_peak, 0.10},
      {"two-way", traffic::profile::lunch, {50, 50, 0}, traffic::trip_traffic::two_way, 0.05},
  };
  for (const kind_case& c : cases) {
    for (const double rate : {10.0, 20.0}) {
      for (const std::uint64_t seed : {1U, 2U}) {
        SCOPED_TRACE(std::string(c.name) + " at rate " + std::to_string(rate) + ", seed " +
                     std::to_string(seed));
        const traffic::outcome o = run_of(c.kind, rate, 400, seed, 0, c.split);
        // Every passenger who alighted at floor 0 came back on a trip.
        std::int64_t returned = 0;
        for (const traffic::round_trip& t : o.trips)
          returned += t.returning;
        EXPECT_EQ(returned, std::count_if(o.passengers.begin(), o.passengers.end(),
                                          [](const traffic::passenger& p) {
                                            return p.to == 0 && p.alighted >= 0;
                                          }));
        const traffic::round_trip_figures r = traffic::round_trip_of(o, {.profile = c.name});
        ASSERT_EQ(r.traffic, c.traffic);
        const trips_made t = trips_of(o);
        EXPECT_NEAR(r.busy, t.busy, 1e-9);
        double expected = 0;
        if (c.traffic == traffic::trip_traffic::down_peak) {
          EXPECT_EQ(t.up, 0);
          expected = 2 * highest_of(t.down) + 5 * (stops_of(t.down) + 1) + 2;
          EXPECT_NEAR(r.predicted_stops, stops_of(t.down), 1e-9);
        } else {
          expected =
              2 * highest_of(t.up + t.down) + 5 * (stops_of(t.up) + stops_of(t.down) + 1) + 2;
          EXPECT_NEAR(r.predicted_stops_up, stops_of(t.up), 1e-9);
          EXPECT_NEAR(r.predicted_stops_down, stops_of(t.down), 1e-9);
        }
        EXPECT_NEAR(r.predicted, expected, 1e-9);
        EXPECT_NEAR(r.busy / r.predicted, 1.0, c.within) << r.busy << " against " << r.predicted;
        // The table says the prediction by its name, the JSON by its kind.
        const std::string table = traffic::table(o, proven(), {.profile = c.name});
        EXPECT_NE(table.find("classical " + std::string(c.name) + " prediction for "),
                  std::string::npos)
            << table;
        const std::string json = traffic::json(o, proven(), {.profile = c.name});
        EXPECT_NE(json.find("\"predicted\": {\"traffic\": \"" + std::string(c.name) + "\""),
                  std::string::npos)
            << json;
        // Its handling capacity carries the passengers of both ways.
        EXPECT_NE(traffic::table(o, proven(), {.profile = c.name, .cycle_seconds = 1})
                      .find("handling capacity: 300 P / RTT = 300 x " +
                            [&] {
                              std::ostringstream out;
                              out.setf(std::ios::fixed);
                              out.precision(2);
                              out << t.up + t.down;
                              return out.str();
                            }()),
                  std::string::npos);
      }
    }
  }
  const traffic::outcome between = run_of(traffic::profile::interfloor, 10, 200, 1);
  const auto travelled_between =
      std::count_if(between.passengers.begin(), between.passengers.end(),
                    [](const traffic::passenger& p) { return p.from != 0 && p.to != 0; });
  const std::string json = traffic::json(between, proven(), {.profile = "interfloor"});
  EXPECT_NE(json.find("\"predicted\": null, \"not_predicted\": \"the classical formulas are for "
                      "up-peak, down-peak and two-way traffic, in which every passenger boards "
                      "or alights at floor 0; " +
                      std::to_string(travelled_between) +
                      " of the 200 passengers counted travelled between the floors above it\""),
            std::string::npos)
      << json;
}

// At rated load, 80% of the car, the design figures are the up-peak formula's for that
// load, whatever the run; a saturated car carries full loads, its round trip the formula's
// at that load, so its capacity is above the rated one by what the formula says.
TEST(TrafficDesignTest, TheCarAtItsRatedLoadIsTheFormulasAndASaturatedCarMeetsIt) {
  for (const int car : {4, 8, 12}) {
    SCOPED_TRACE("a car of " + std::to_string(car));
    const double p = 0.8 * car;
    const double rtt = 2 * highest_of(p) + 5 * (stops_of(p) + 1) + 2;
    const traffic::rated_load r = traffic::rated_load_of(car, 1.5, 400);
    EXPECT_NEAR(r.load, p, 1e-12);
    EXPECT_NEAR(r.trip.round_trip, rtt, 1e-9);
    EXPECT_NEAR(r.per_100_cycles, 100 * p / rtt, 1e-9);
    EXPECT_NEAR(r.in_five_minutes, 300 * p / (rtt * 1.5), 1e-9);
    EXPECT_NEAR(r.population_percent, 100 * r.in_five_minutes / 400, 1e-9);
    EXPECT_NEAR(r.waiting, (0.4 + std::pow(1.8 * 0.8 - 0.77, 2)) * rtt, 1e-9);
    // Saturated: more arrive than the car can carry, every trip full.
    traffic::plan saturated;
    saturated.passengers = traffic::arrivals(traffic::profile::up_peak, 150, 0, 1000, 1);
    saturated.cycle_limit = 1000;
    saturated.capacity = car;
    const traffic::outcome o = traffic::run(saturated);
    const trips_made t = trips_of(o);
    EXPECT_GT(t.up, car - 0.1);
    const double full = 2 * highest_of(car) + 5 * (stops_of(car) + 1) + 2;
    EXPECT_NEAR(t.busy / full, 1.0, 0.05) << t.busy << " against " << full;
    const double measured = 100 * t.up / t.busy;
    EXPECT_LT(r.per_100_cycles, measured);
    EXPECT_NEAR(r.per_100_cycles / measured, (p / rtt) / (car / full), 0.05);
  }
  // The table and the JSON give them, without a cycle's length per 100 cycles alone.
  const traffic::outcome o = run_of(traffic::profile::up_peak, 10, 50, 1, 8);
  const std::string table = traffic::table(o, proven(), {.profile = "up-peak", .capacity = 8});
  EXPECT_NE(table.find("at rated load, 80% of the car's 8: P 6.4, round trip 38.9 cycles = "
                       "2H + 5(S+1) + 2 with H 5.6, S 4.1; interval 38.9 cycles (one car)\n"
                       "  handling capacity 100 P / RTT = 16.5 passengers per 100 cycles\n"
                       "  waiting from the interval: 0.85 x 38.9 = 33.0 cycles\n"),
            std::string::npos)
      << table;
  const std::string json = traffic::json(o, proven(), {.profile = "up-peak", .capacity = 8});
  EXPECT_NE(json.find("\"rated_load\": {\"percent_of_car\": 80, \"passengers\": 6.4, "
                      "\"round_trip\": 38.9, \"stops\": 4.1, \"highest\": 5.6, \"interval\": 38.9, "
                      "\"handling_capacity_per_100_cycles\": 16.5, \"handling_capacity\": null, "
                      "\"population_percent\": null, \"waiting_from_interval\": 33.0}"),
            std::string::npos)
      << json;
  EXPECT_NE(traffic::json(o, proven(), {.profile = "up-peak"}).find("\"rated_load\": null"),
            std::string::npos);
}

// Under up-peak at loads of 50 to 80% of the car, the waiting the interval gives is near
// the one measured: this one car's passengers wait 0.7 to 1.05 times it, the doors standing
// open at floor 0 between trips; over 80% the car is full and there is none.
TEST(TrafficDesignTest, TheWaitingFromTheIntervalHoldsAtHalfToFourFifthsOfTheCar) {
  struct load_case {
    int car;
    double rate;
  };
  for (const load_case c :
       {load_case{6, 10}, load_case{8, 15}, load_case{10, 18}, load_case{12, 20}}) {
    SCOPED_TRACE("a car of " + std::to_string(c.car) + " at rate " + std::to_string(c.rate));
    double ratios = 0;
    for (std::uint64_t seed = 1; seed <= 4; ++seed) {
      const traffic::outcome o = run_of(traffic::profile::up_peak, c.rate, 600, seed, c.car);
      const traffic::round_trip_figures r = traffic::round_trip_of(o, {.profile = "up-peak"});
      const traffic::waiting_from_interval w = traffic::waiting_of_interval(r, c.car);
      const double load = trips_of(o).up / c.car;
      ASSERT_GE(load, 0.5);
      ASSERT_LE(load, 0.8);
      EXPECT_NEAR(w.waiting, (0.4 + std::pow(1.8 * load - 0.77, 2)) * r.mean, 1e-9);
      double waited = 0;
      for (const traffic::passenger& p : o.passengers)
        waited += static_cast<double>(traffic::waiting_time(p));
      ratios += waited / static_cast<double>(o.passengers.size()) / w.waiting;
    }
    EXPECT_GE(ratios / 4, 0.7);
    EXPECT_LE(ratios / 4, 1.05);
  }
  const traffic::outcome full = run_of(traffic::profile::up_peak, 30, 300, 1, 4);
  const traffic::round_trip_figures r = traffic::round_trip_of(full, {.profile = "up-peak"});
  EXPECT_EQ(traffic::waiting_of_interval(r, 4).factor, 0);
  EXPECT_NE(traffic::table(full, proven(), {.profile = "up-peak", .capacity = 4})
                .find("waiting from the interval: none: a load of 99.7% of the car's 4 is over "
                      "80%, where the relation does not hold; measured "),
            std::string::npos);
}

// A car of one at floor 0, three arriving together: the first boards, the second is left
// behind once, the third twice, however long the doors stand open; the car starts its
// motor for each trip up and back.
TEST(TrafficDesignTest, AFullCarLeavesBehindOnceAVisit) {
  traffic::plan p;
  for (int at = 0; at < 3; ++at)
    p.passengers.push_back({.arrival = 1, .from = 0, .to = 3});
  p.capacity = 1;
  const traffic::outcome o = traffic::run(p);
  ASSERT_EQ(o.passengers.size(), 3U);
  EXPECT_EQ(o.passengers[0].left_behind, 0);
  EXPECT_EQ(o.passengers[1].left_behind, 1);
  EXPECT_EQ(o.passengers[2].left_behind, 2);
  EXPECT_EQ(o.motor_starts, 5);  // three trips up, two back down
  const traffic::figures_asked asked{.profile = "by hand", .cycle_seconds = 2, .capacity = 1};
  const std::string table = traffic::table(o, proven(), asked);
  EXPECT_NE(table.find("left behind by a full car: 2 passengers, 3 times in all\n"),
            std::string::npos)
      << table;
  const double per_hour = 5 * 3600.0 / (static_cast<double>(o.cycles) * 2);
  std::ostringstream said;
  said.setf(std::ios::fixed);
  said.precision(1);
  said << "motor starts: 5, " << 500.0 / static_cast<double>(o.cycles) << " per 100 cycles, "
       << per_hour << " per hour\n";
  EXPECT_NE(table.find(said.str()), std::string::npos) << table;
  const std::string json = traffic::json(o, proven(), asked);
  EXPECT_NE(json.find("\"left_behind\": {\"passengers\": 2, \"times\": 3}"), std::string::npos);
  // A car that holds everyone leaves nobody behind, and says nothing of it.
  p.capacity = 0;
  const traffic::outcome roomy = traffic::run(p);
  EXPECT_EQ(traffic::table(roomy, proven(), {.profile = "by hand"}).find("left behind"),
            std::string::npos);
  EXPECT_NE(traffic::json(roomy, proven(), {.profile = "by hand"}).find("\"left_behind\": null"),
            std::string::npos);
}

// The figures over time, window by window after the warm-up and period by period, from the
// passengers' records by another road: each passenger put in the window of its arrival and
// of its boarding, and the queue at floor 0 swept cycle by cycle.
TEST(TrafficDesignTest, TheSeriesIsTheRunsRecordsWindowByWindow) {
  traffic::plan p;
  p.passengers = traffic::arrivals(traffic::profile::up_peak, 25, 0, 2000, 4);
  p.cycle_limit = 2000;
  p.capacity = 6;
  p.warm_up = 150;
  const traffic::outcome o = traffic::run(p);
  traffic::figures_asked asked{
      .profile = "up-peak", .warm_up = 150, .cycle_seconds = 1.5, .capacity = 6};
  asked.periods = {{.first_cycle = 1, .cycles = 1000}, {.first_cycle = 1001, .cycles = 1000}};
  const std::vector<traffic::series_row> rows = traffic::series_of(o, asked);
  const std::int64_t window = 200;  // five minutes of 1.5 s
  const std::size_t windows = (2000 - 150 + window - 1) / window;
  ASSERT_EQ(rows.size(), windows + 2);
  std::vector<std::size_t> arrivals(windows);
  std::vector<std::size_t> boardings(windows);
  std::vector<std::vector<std::int64_t>> waits(windows);
  const auto window_of = [&](std::int64_t cycle) {
    return static_cast<std::size_t>((cycle - 151) / window);
  };
  std::map<std::int64_t, int> queue_change;  // at floor 0, from the end of each cycle on
  for (const traffic::passenger& q : o.passengers) {
    if (q.from == 0) {
      ++queue_change[q.arrival];
      if (q.boarded >= 0) --queue_change[q.boarded];
    }
    if (q.arrival <= 150) continue;
    ++arrivals.at(window_of(q.arrival));
    if (q.boarded < 0) continue;
    ++boardings.at(window_of(q.boarded));
    waits.at(window_of(q.arrival)).push_back(traffic::waiting_time(q));
  }
  int queue = 0;
  std::vector<int> queue_at(2001, 0);
  for (std::int64_t cycle = 1; cycle <= 2000; ++cycle) {
    queue += queue_change[cycle];
    queue_at[static_cast<std::size_t>(cycle)] = queue;
  }
  for (std::size_t at = 0; at < windows; ++at) {
    SCOPED_TRACE("window " + std::to_string(at + 1));
    const traffic::series_row& r = rows[at];
    EXPECT_FALSE(r.period);
    EXPECT_EQ(r.first_cycle, 151 + static_cast<std::int64_t>(at) * window);
    EXPECT_EQ(r.last_cycle, std::min<std::int64_t>(r.first_cycle + window - 1, 2000));
    EXPECT_EQ(r.arrivals, arrivals[at]);
    EXPECT_EQ(r.boardings, boardings[at]);
    std::vector<std::int64_t>& w = waits[at];
    ASSERT_EQ(r.waiting.count, w.size());
    if (!w.empty()) {
      std::sort(w.begin(), w.end());
      double sum = 0;
      for (const std::int64_t x : w)
        sum += static_cast<double>(x);
      EXPECT_NEAR(r.waiting.mean, sum / static_cast<double>(w.size()), 1e-9);
      EXPECT_EQ(r.waiting.p95,
                w[static_cast<std::size_t>(std::ceil(0.95 * static_cast<double>(w.size()))) - 1]);
    }
    EXPECT_EQ(r.lobby_queue,
              static_cast<std::size_t>(queue_at[static_cast<std::size_t>(r.last_cycle)]));
    std::size_t trips = 0;
    for (const traffic::round_trip& t : o.trips)
      trips += t.departed >= r.first_cycle && t.departed <= r.last_cycle ? 1 : 0;
    EXPECT_EQ(r.trips, trips);
  }
  // The periods: what arrived in each, the warm-up's arrivals left out.
  std::size_t arrived_counted = 0;
  for (const traffic::passenger& q : o.passengers)
    arrived_counted += q.arrival > 150 && q.arrival <= 1000 ? 1 : 0;
  EXPECT_TRUE(rows[windows].period);
  EXPECT_EQ(rows[windows].arrivals, arrived_counted);
  EXPECT_EQ(rows[windows].last_cycle, 1000);
  EXPECT_EQ(rows[windows + 1].first_cycle, 1001);
  // The CSV: a header, and a row each.
  const std::string csv = traffic::series_csv(rows);
  EXPECT_TRUE(
      csv.starts_with("part,number,first_cycle,last_cycle,arrivals,boardings,"
                      "waiting_mean_cycles,waiting_p95_cycles,lobby_queue,trips,"
                      "complete_trips,round_trip_cycles\nwindow,1,151,350,"))
      << csv;
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), static_cast<long>(rows.size() + 1));
  EXPECT_NE(csv.find("\nperiod,2,1001,2000,"), std::string::npos) << csv;
  // The drawing: a bar a window in each panel, time in minutes.
  const std::string svg = traffic::series_svg(rows, asked, "", "rate 25, seed 4");
  std::size_t bars = 0;
  for (std::size_t at = svg.find("<rect x="); at != std::string::npos;
       at = svg.find("<rect x=", at + 1))
    ++bars;
  std::size_t waited = 0;
  for (std::size_t at = 0; at < windows; ++at)
    waited += rows[at].waiting.count > 0 ? 1U : 0U;
  EXPECT_EQ(bars, waited + windows);
  EXPECT_NE(svg.find(">minutes from the start of the run</text>"), std::string::npos);
  EXPECT_NE(svg.find(">rate 25, seed 4, a car of 6; windows of 5 minutes (200 cycles)</text>"),
            std::string::npos)
      << svg;
}

// A rate given as a share of the population in five minutes is that many passengers: 12%
// of 400 in the 200 cycles of five minutes at 1.5 s is 24 every 100 cycles, run as --rate=24.
TEST(TrafficDesignTest, ARateInPercentIsAShareOfThePopulationInFiveMinutes) {
  const std::vector<std::string> common = {std::string("--bounds=") + BOUNDS_FILE,
                                           "--cycle-seconds=1.5", "--population=400",
                                           "--passengers=60"};
  const std::string own = process::own_folder();
  std::vector<std::string> share = common;
  share.emplace_back("--rate=12%");
  share.emplace_back("--series=" + own + "series.csv");
  share.emplace_back("--series-svg=" + own + "series.svg");
  std::vector<std::string> plain = common;
  plain.emplace_back("--rate=24");
  const process::run_result by_share = process::run_program(TRAFFIC_BINARY, share, "");
  const process::run_result by_rate = process::run_program(TRAFFIC_BINARY, plain, "");
  ASSERT_EQ(by_share.status, 0) << by_share.errors;
  ASSERT_EQ(by_rate.status, 0) << by_rate.errors;
  const std::string said =
      "rate: 12% of the population of 400 in 5 minutes, 24 passengers per 100 cycles\n";
  ASSERT_NE(by_share.output.find(said), std::string::npos) << by_share.output;
  std::string without = by_share.output;
  without.erase(without.find(said), said.size());
  EXPECT_EQ(without, by_rate.output);
  // The series beside it, of five minutes' windows.
  EXPECT_TRUE(process::read_file(own + "series.csv")
                  .starts_with("part,number,first_cycle,last_cycle,arrivals,boardings,"
                               "waiting_mean_cycles,waiting_p95_cycles,lobby_queue,trips,"
                               "complete_trips,round_trip_cycles\nwindow,1,1,200,"));
  EXPECT_NE(process::read_file(own + "series.svg")
                .find(">rate 12% of 400, seed 1; windows of 5 minutes (200 cycles)</text>"),
            std::string::npos);
  std::filesystem::remove(own + "series.csv");
  std::filesystem::remove(own + "series.svg");
  // Over the rates, every figure is the plain rate's; the axis says the share.
  std::vector<std::string> curves = {std::string("--bounds=") + BOUNDS_FILE,
                                     "--cycle-seconds=1.5",
                                     "--population=400",
                                     "--passengers=30",
                                     "--seeds=2",
                                     "--rates=5%,10%",
                                     "--csv=" + own + "shares.csv",
                                     "--svg=" + own + "shares.svg"};
  const process::run_result r = process::run_program(TRAFFIC_BINARY, curves, "");
  ASSERT_EQ(r.status, 0) << r.errors;
  EXPECT_NE(r.output.find("; rates in percent of the population of 400 in 5 minutes\n"),
            std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find("\n5%  "), std::string::npos) << r.output;
  const std::string csv = process::read_file(own + "shares.csv");
  EXPECT_NE(csv.find("\n,up-peak,10,1,30,"), std::string::npos) << csv;
  EXPECT_NE(csv.find(",5,400\n"), std::string::npos) << csv;
  EXPECT_NE(csv.find("\n,up-peak,20,2,30,"), std::string::npos) << csv;
  EXPECT_NE(csv.find(",10,400\n"), std::string::npos) << csv;
  const std::string svg = process::read_file(own + "shares.svg");
  EXPECT_NE(svg.find(">percent of the population of 400 in 5 minutes</text>"), std::string::npos);
  EXPECT_NE(svg.find(">10%</text>"), std::string::npos);
  std::filesystem::remove(own + "shares.csv");
  std::filesystem::remove(own + "shares.svg");
}

}  // namespace
