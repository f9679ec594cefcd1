// The traffic tool: passengers through the program's own main loop, in this process, and
// the tool's binary for what is replayed and how it fails.

#include "curves.hpp"
#include "demand.hpp"
#include "passengers.hpp"
#include "statistics.hpp"
#include "student_t.hpp"
#include "waits_drawing.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "process.hpp"

namespace {

// The proven worst waits: elevator-verify --json, kept beside the tests; the integration
// run checks that it is the proof's output to the byte.
const traffic::bounds& proven() {
  static const traffic::bounds table = traffic::read_bounds(process::read_file(BOUNDS_FILE));
  return table;
}

traffic::outcome run_with(std::vector<traffic::passenger> passengers, std::int64_t limit = 0) {
  traffic::plan p;
  p.passengers = std::move(passengers);
  p.cycle_limit = limit;
  p.keep_session = true;
  return traffic::run(p);
}

traffic::passenger arriving(std::int64_t cycle, int from, int to) {
  return {.arrival = cycle, .from = from, .to = to};
}

// The cabin rests at 0 with its door open: the passenger boards at once and presses 3.
// The door closes in two cycles, the cabin climbs three floors in three, stops in one and
// opens in two: they alight at the end of cycle 8.
TEST(TrafficTest, OnePassengerFromTheGroundFloorIsServedAsCounted) {
  const traffic::outcome o = run_with({arriving(1, 0, 3)});
  ASSERT_EQ(o.passengers.size(), 1U);
  const traffic::passenger& p = o.passengers[0];
  EXPECT_TRUE(p.at_once);
  EXPECT_EQ(p.boarded, 1);
  EXPECT_EQ(p.alighted, 8);
  EXPECT_EQ(o.session, "f\n3\ne\ny\ne\ny\ne\ny\ne\ny\ne\ny\ne\ny\ne\ny\ne\nn\n");
  const std::string table = traffic::table(o, proven(), {.profile = "by hand"});
  EXPECT_NE(table.find("waiting                   0.0     0.0     0     0\n"), std::string::npos)
      << table;
  EXPECT_NE(table.find("transit                   7.0     7.0     7     7\n"), std::string::npos);
  EXPECT_NE(table.find("time to destination       7.0     7.0     7     7\n"), std::string::npos);
}

// The times as traffic analysis defines them, between moments (the ends of cycles): a
// passenger arrives at the end of the cycle before their panel; waiting ends when the doors
// begin to open at their floor (the report shows HALF after CLOSED, or OPEN after a closing
// HALF), or at once when they stand open; transit runs from then until the doors begin to
// open at the destination.
TEST(TrafficTest, TimesRunBetweenMomentsAsTrafficAnalysisDefinesThem) {
  struct moment_case {
    const char* name = nullptr;
    traffic::passenger who;
    bool at_once = false;
    std::int64_t opened_at_origin = 0;
    std::int64_t opened_at_destination = 0;
    std::int64_t wait = 0;
    std::int64_t transit = 0;
  };
  const moment_case cases[] = {
      // The door stands open at 0: no wait. It closes in cycles 1 and 2, the cabin climbs in
      // 3 to 5, stops in 6, and the door begins to open at 3 in cycle 7.
      {"boarding at once", arriving(1, 0, 3), true, -1, 7, 0, 7},
      // Arrives at the end of cycle 2, the door closed at 0: the press opens it in cycle 3,
      // they board when it stands open after cycle 4; the door closes in 5 and 6, the cabin
      // climbs in 7 and 8, stops in 9, and the door begins to open at 2 in cycle 10.
      {"after a wait", arriving(3, 0, 2), false, 3, 10, 1, 7},
      // Arrives at the end of cycle 1, the door closing: the press opens it again in cycle
      // 2; it closes in 3 and 4, the cabin climbs in 5, stops in 6, opens at 1 in 7.
      {"arriving while the door closes", arriving(2, 0, 1), false, 2, 7, 1, 5},
      // Down from the top: the cabin climbs in cycles 3 to 8 (down 6 does not count going
      // up), stops in 9, turns in 10 and opens going down in 11; it closes in 13 and 14,
      // goes down in 15 to 20, stops in 21 and opens at 0 in 22.
      {"a reversing call", arriving(1, 6, 0), false, 11, 22, 11, 11},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const traffic::outcome o = run_with({c.who});
    const traffic::passenger& p = o.passengers.at(0);
    EXPECT_EQ(p.at_once, c.at_once);
    EXPECT_EQ(p.opened_at_origin, c.opened_at_origin);
    EXPECT_EQ(p.opened_at_destination, c.opened_at_destination);
    // Boarding and alighting stay where the report shows the door open.
    EXPECT_EQ(p.alighted, c.opened_at_destination + 1);
    const std::string json = traffic::json(o, proven(), {.profile = "by hand"});
    const auto spread = [](std::int64_t t) {
      return "{\"mean\": " + std::to_string(t) + ".0, \"median\": " + std::to_string(t) +
             ".0, \"p95\": " + std::to_string(t) + ", \"max\": " + std::to_string(t) + "}";
    };
    EXPECT_NE(json.find("\"waiting\": " + spread(c.wait)), std::string::npos) << json;
    EXPECT_NE(json.find("\"transit\": " + spread(c.transit)), std::string::npos) << json;
    EXPECT_NE(json.find("\"to_destination\": " + spread(c.wait + c.transit)), std::string::npos)
        << json;
  }
}

// Two calls up the building, made together: the cabin picks up the one at 2, then the one
// at 4, and sets them down at 5 and 6 without turning.
TEST(TrafficTest, TwoCallsAreServedInOneSweep) {
  traffic::plan p;
  p.passengers = {arriving(3, 2, 5), arriving(3, 4, 6)};
  p.keep_session = true;
  const traffic::outcome o = traffic::run(p);
  const traffic::passenger& low = o.passengers[0];
  const traffic::passenger& high = o.passengers[1];
  EXPECT_FALSE(low.at_once);
  EXPECT_LT(low.boarded, high.boarded);
  EXPECT_LT(high.boarded, low.alighted);
  EXPECT_LT(low.alighted, high.alighted);
  const std::string run = process::run_elevator(o.session).output;
  EXPECT_EQ(run.find("=Elevator= Moves Down"), std::string::npos);
  // Both pressed their landing button in cycle 3, and nothing else but their floors.
  ASSERT_EQ(o.presses.size(), 4U);
  EXPECT_EQ(o.presses[0].kind, texts::button_kind::up);
  EXPECT_EQ(o.presses[0].cycle, 3);
}

// The landing buttons' waits as elevator-trace counts them on the same run.
std::vector<std::string> landing_waits_traced(const std::string& run) {
  const std::string traced = process::run_program(TRACE_BINARY, {"--requests"}, run).output;
  std::vector<std::string> waits;
  const std::regex served(
      R"(\n  ((up|down) \d): pressed in cycle (\d+), cleared in cycle \d+, waited (\d+))");
  for (auto m = std::sregex_iterator(traced.begin(), traced.end(), served);
       m != std::sregex_iterator(); ++m)
    waits.push_back((*m)[1].str() + "@" + (*m)[3].str() + "=" + (*m)[4].str());
  std::sort(waits.begin(), waits.end());
  return waits;
}

TEST(TrafficTest, EveryProfileReplaysAndIsServedWithinItsBounds) {
  for (const auto kind :
       {traffic::profile::up_peak, traffic::profile::down_peak, traffic::profile::interfloor,
        traffic::profile::mixed, traffic::profile::lunch}) {
    for (const std::uint64_t seed : {1U, 2U, 3U}) {
      SCOPED_TRACE("profile " + std::to_string(static_cast<int>(kind)) + ", seed " +
                   std::to_string(seed));
      const std::string run_path = process::own_folder() + "traffic.run";
      std::FILE* file = std::fopen(run_path.c_str(), "w");
      traffic::plan p;
      p.passengers = traffic::arrivals(kind, 20, 60, 0, seed);
      p.keep_session = true;
      p.run_descriptor = fileno(file);
      const traffic::outcome o = traffic::run(p);
      std::fclose(file);
      // The program on the session writes what the run wrote.
      const std::string run = process::read_file(run_path);
      EXPECT_EQ(process::run_elevator(o.session).output, run);
      // Not cut, everyone who arrived has alighted.
      for (const traffic::passenger& q : o.passengers)
        EXPECT_GE(q.alighted, q.boarded);
      EXPECT_EQ(o.passengers.size(), 60U);
      // The landing waits are the trace tool's.
      std::vector<std::string> waits;
      bool kept_to_restriction = true;
      for (const traffic::press& q : o.presses) {
        kept_to_restriction = kept_to_restriction && !q.breaks_restriction;
        if (q.kind == texts::button_kind::floor) continue;
        waits.push_back(std::string(texts::of(q.kind).name) + " " + std::to_string(q.floor) + "@" +
                        std::to_string(q.cycle) + "=" + std::to_string(q.cleared - q.cycle + 1));
      }
      std::sort(waits.begin(), waits.end());
      EXPECT_EQ(waits, landing_waits_traced(run));
      if (kept_to_restriction) {
        EXPECT_NE(traffic::table(o, proven(), {}).find("waits over their button's bound: none\n"),
                  std::string::npos);
      }
      // A wait over its button's bound had a press that broke the restriction while it
      // waited, which voids the bound: none contradicts the proof.
      for (const auto& [q, broke] : traffic::over_bounds(o, proven(), {})) {
        ASSERT_NE(broke, nullptr) << traffic::name_of(*q) << " pressed in cycle " << q->cycle;
        EXPECT_TRUE(broke->breaks_restriction && broke->cycle >= q->cycle &&
                    broke->cycle <= q->cleared);
      }
    }
  }
}

// At the top floor either way will do: the cabin that brought someone up stands open
// there, and a passenger going down boards at once, without pressing.
TEST(TrafficTest, AtAnEndFloorEitherWayIsTheirWay) {
  const traffic::outcome o = run_with({arriving(1, 0, 6), arriving(12, 6, 0)});
  ASSERT_EQ(o.passengers.size(), 2U);
  EXPECT_EQ(o.passengers[0].alighted, 11);
  const traffic::passenger& down = o.passengers[1];
  EXPECT_TRUE(down.at_once);
  EXPECT_EQ(down.boarded, 12);
  for (const traffic::press& q : o.presses)
    EXPECT_NE(q.kind, texts::button_kind::down) << "pressed down " << q.floor;
}

// Only a button of the floor where the cabin stands stopped breaks the restriction the
// bounds are proven under: up 1, pressed while the cabin passes floor 1 winding, does not.
TEST(TrafficTest, APressAtAFloorThatTheCabinPassesBreaksNothing) {
  const traffic::outcome o = run_with({arriving(1, 0, 2), arriving(4, 1, 5)});
  bool pressed_up_1 = false;
  for (const traffic::press& q : o.presses) {
    EXPECT_FALSE(q.breaks_restriction) << texts::of(q.kind).name << " " << q.floor;
    pressed_up_1 = pressed_up_1 || (q.kind == texts::button_kind::up && q.floor == 1);
  }
  EXPECT_TRUE(pressed_up_1);
}

// The spreads: the median of an even count is the mean of the middle two, the 95th
// percentile the nearest rank (of 13 values, the 13th), and a wait equal to its bound is
// not over it.
TEST(TrafficTest, SpreadsAndBoundsAreCountedAsDefined) {
  traffic::outcome two;
  two.passengers = {{.arrival = 1,
                     .from = 0,
                     .to = 1,
                     .boarded = 1,
                     .alighted = 3,
                     .at_once = true,
                     .opened_at_destination = 2},
                    {.arrival = 1,
                     .from = 0,
                     .to = 1,
                     .boarded = 5,
                     .alighted = 7,
                     .opened_at_origin = 5,
                     .opened_at_destination = 6}};
  const std::string json = traffic::json(two, proven(), {.profile = "by hand"});
  EXPECT_NE(json.find("\"waiting\": {\"mean\": 2.5, \"median\": 2.5, \"p95\": 5, \"max\": 5}"),
            std::string::npos)
      << json;
  traffic::outcome thirteen;
  for (std::int64_t n = 1; n <= 13; ++n)
    thirteen.passengers.push_back({.arrival = 1,
                                   .from = 0,
                                   .to = 1,
                                   .boarded = n,
                                   .alighted = n + 2,
                                   .opened_at_origin = n,
                                   .opened_at_destination = n + 1});
  const std::string more = traffic::json(thirteen, proven(), {.profile = "by hand"});
  EXPECT_NE(more.find("\"waiting\": {\"mean\": 7.0, \"median\": 7.0, \"p95\": 13, \"max\": 13}"),
            std::string::npos)
      << more;
  // A wait at its bound is not over it; one over it is void when a press broke the
  // restriction while it waited (the press itself, or one in the cycle it was cleared),
  // and otherwise contradicts the proof.
  traffic::outcome at_bound;
  const std::int64_t bound = proven().at("up 0");
  at_bound.presses = {{texts::button_kind::up, 0, 1, false, bound},
                      {texts::button_kind::up, 0, 100, false, 100 + bound},
                      {texts::button_kind::down, 3, 99, true, 100},
                      {texts::button_kind::up, 0, 200, false, 200 + bound},
                      {texts::button_kind::down, 4, 200 + bound, true, 201 + bound},
                      {texts::button_kind::up, 0, 400, true, 400 + bound},
                      {texts::button_kind::down, 5, 401 + bound, true, 402 + bound}};
  const std::string table = traffic::table(at_bound, proven(), {.profile = "by hand"});
  const std::string over = " cycles, over its button's bound of " + std::to_string(bound) + ": ";
  const std::string waited = " waited " + std::to_string(bound + 1);
  EXPECT_NE(table.find("waits over their button's bound:\n  up 0 pressed in cycle 100" + waited +
                       over + "a contradiction of the proof, no press broke the restriction\n" +
                       "  up 0 pressed in cycle 200" + waited + over +
                       "void, down 4 pressed in cycle " + std::to_string(200 + bound) +
                       " broke the restriction\n  up 0 pressed in cycle 400" + waited + over +
                       "void, up 0 pressed in cycle 400 broke the restriction\n"),
            std::string::npos)
      << table;
  const std::vector<traffic::over_bound> found = traffic::over_bounds(at_bound, proven(), {});
  ASSERT_EQ(found.size(), 3U);
  EXPECT_EQ(found[0].broke, nullptr);
  EXPECT_EQ(found[1].broke, &at_bound.presses[4]);
}

TEST(TrafficTest, ACycleLimitCutsTheRunAndLeavesTravellersUnserved) {
  const traffic::outcome o = run_with({arriving(1, 0, 6), arriving(2, 5, 0)}, 5);
  EXPECT_EQ(o.cycles, 5);
  EXPECT_EQ(o.passengers[0].alighted, -1);
  EXPECT_EQ(o.passengers[1].boarded, -1);
  EXPECT_TRUE(o.session.ends_with("n\n"));
  const std::string json = traffic::json(o, proven(), {.profile = "by hand"});
  EXPECT_NE(
      json.find("{\"arrival\": 1, \"from\": 0, \"to\": 6, \"boarded\": 1, \"alighted\": null, "
                "\"boarded_at_once\": true, \"doors_opening_at_origin\": null, "
                "\"doors_opening_at_destination\": null, \"left_behind\": 0}"),
      std::string::npos)
      << json;
  EXPECT_NE(json.find("\"served\": 0"), std::string::npos);
}

// Two wait at floor 2 going up, one at 4 and one later at 6 going down: the shares over
// each threshold, the waits by direction, the longest queue, and what a warm-up and a cut
// leave out.
TEST(TrafficTest, ThresholdsDirectionsQueuesWarmUpAndWhoIsLeft) {
  const std::vector<traffic::passenger> four = {arriving(1, 2, 5), arriving(1, 2, 6),
                                                arriving(1, 4, 0), arriving(5, 6, 1)};
  const traffic::outcome o = run_with(four);
  const traffic::figures_asked asked{.profile = "by hand", .over = {5, 10, 15}};
  const std::string json = traffic::json(o, proven(), asked);
  const std::string table = traffic::table(o, proven(), asked);
  // The two going up wait 6 cycles each, those going down 16 and 32.
  for (
      const char* expected :
      {"\"waiting_going_up\": {\"mean\": 6.0, \"median\": 6.0, \"p95\": 6, \"max\": 6}",
       "\"waiting_going_down\": {\"mean\": 24.0, \"median\": 24.0, \"p95\": 32, \"max\": 32}",
       R"("shares_over": [{"threshold": 5, "percent": 100.0}, {"threshold": 10, "percent": 50.0}, {"threshold": 15, "percent": 50.0}])",
       "\"over\": {\"threshold\": 5, \"percent\": 100.0}",
       "\"longest_queue\": {\"floor\": 2, \"passengers\": 2}",
       R"("waiting_histogram": [{"from": 0, "to": 9, "passengers": 2}, {"from": 10, "to": 19, "passengers": 1}, {"from": 20, "to": 29, "passengers": 0}, {"from": 30, "to": 39, "passengers": 1}])",
       R"({"floor": 4, "passengers": 1, "waiting": {"mean": 32.0, "median": 32.0, "p95": 32, "max": 32}})"}) {
    EXPECT_NE(json.find(expected), std::string::npos) << expected << "\n" << json;
  }
  for (const char* expected :
       {"\nwaits over 5 cycles: 100.0%\nwaits over 10 cycles: 50.0%\nwaits over 15 cycles: 50.0%\n",
        "\nlongest queue at a landing: 2 at floor 2\n",
        // By the floor they came from and the one they went to, and in bins of ten cycles.
        "\nwaiting by floor      passengers    mean  median  95th   max\n"
        "floor 2                         2     6.0     6.0     6     6\n"
        "floor 4                         1    32.0    32.0    32    32\n"
        "floor 6                         1    16.0    16.0    16    16\n"
        "to floor              passengers  transit  to destination  95th   max\n"
        "floor 0                         1     14.0            46.0    46    46\n"
        "floor 1                         1     20.0            36.0    36    36\n"
        "floor 5                         1      8.0            14.0    14    14\n"
        "floor 6                         1     14.0            20.0    20    20\n",
        "\nwaiting in cycles     passengers\n0-9                            2 "
        "##############################\n10-19                          1 ###############\n20-29   "
        "                       0\n30-39                          1 ###############\n",
        "\n  going up                6.0     6.0     6     6\n",
        "\n  going down             24.0    24.0    32    32\n"}) {
    EXPECT_NE(table.find(expected), std::string::npos) << expected << "\n" << table;
  }
  // A warm-up of 3 cycles leaves out the three who came in the first: the one at 6 waits
  // 16 cycles, which is over every threshold.
  const traffic::figures_asked warmed{.profile = "by hand", .over = {5, 10, 15}, .warm_up = 3};
  const std::string after = traffic::json(o, proven(), warmed);
  EXPECT_NE(after.find("\"arrived\": 1,"), std::string::npos) << after;
  EXPECT_NE(after.find("\"waiting_going_up\": null"), std::string::npos) << after;
  EXPECT_NE(after.find("{\"threshold\": 10, \"percent\": 100.0}"), std::string::npos) << after;
  // Cut at cycle 8, before anyone has alighted: those still waiting and those riding are
  // counted apart, not as served.
  const traffic::outcome cut = run_with(four, 8);
  const std::string cut_table = traffic::table(cut, proven(), asked);
  EXPECT_NE(cut_table.find("passengers served: 0 of 4\nnot served: 2 waiting, 2 riding\n"),
            std::string::npos)
      << cut_table;
}

// Read in seconds, at 2 s a cycle (five minutes are 150 cycles): two board at once at 0
// for 3 and 5, whose doors begin to open there in cycles 7 and 14; one calls down at 6 in
// cycle 200, the doors open for them in 203 and at 0 in 214.
TEST(TrafficTest, CyclesReadAsSecondsWithTheFiveMinuteFigures) {
  const traffic::outcome o = run_with({arriving(1, 0, 3), arriving(1, 0, 5), arriving(200, 6, 0)});
  const traffic::figures_asked asked{
      .profile = "by hand", .over = {2}, .cycle_seconds = 2, .population = 10};
  const std::string table = traffic::table(o, proven(), asked);
  for (const char* expected : {
           "profile: by hand, 3 passengers, 215 cycles of 2 s\n",
           "times in seconds         mean  median  95th   max\nwaiting                   2.7     "
           "0.0   8.0   8.0\n",
           "transit                  21.3    22.0  28.0  28.0\n",
           "waits over 2 cycles (4.0 s): 33.3%\n",
           // Both of the first alight within the first 150 cycles, the third far after.
           "most carried in any 5 minutes: 2 passengers (cycles 1-150)\n",
           // The arrivals of cycle 1 wait 0 and take 7 and 14 cycles, the one of cycle 200
           // waits 4 and takes 15: the worst five minutes are the first to hold it alone.
           "worst 5 minutes of arrivals: waiting 8.0 s (cycles 51-200), time to destination "
           "30.0 s (cycles 51-200) on the average\n",
           "landing button  presses  longest wait  button's bound  (seconds)\n",
       }) {
    EXPECT_NE(table.find(expected), std::string::npos) << expected << "\n" << table;
  }
  const std::string json = traffic::json(o, proven(), asked);
  EXPECT_NE(json.find("\"cycle_seconds\": 2,\n  \"five_minutes_cycles\": 150,\n  "
                      "\"most_carried_in_five_minutes\": {\"passengers\": 2, \"first_cycle\": 1, "
                      "\"last_cycle\": 150},\n  \"handling_capacity\": null,\n  "
                      "\"population_percent\": null,\n  \"worst_five_minutes\": "
                      "{\"waiting_mean\": {\"cycles\": 4.0, \"first_cycle\": 51, \"last_cycle\": "
                      "200}, \"to_destination_mean\": {\"cycles\": 15.0, \"first_cycle\": 51, "
                      "\"last_cycle\": 200}},\n"),
            std::string::npos)
      << json;
  // The JSON's times stay in cycles.
  EXPECT_NE(json.find("\"waiting\": {\"mean\": 1.3, \"median\": 0.0, \"p95\": 4, \"max\": 4}"),
            std::string::npos)
      << json;
}

// Figures of nobody are none: a run whose every passenger came in the warm-up has no
// share of long waits and no busiest five minutes, though a passenger was carried.
TEST(TrafficTest, FiguresOfNobodyAreNone) {
  traffic::plan p;
  p.passengers = {traffic::passenger{.arrival = 1, .from = 0, .to = 3}};
  p.cycle_limit = 400;
  const traffic::outcome o = traffic::run(p);
  ASSERT_GE(o.passengers.front().alighted, 0);
  const traffic::figures_asked asked{.profile = "by hand", .warm_up = 50, .cycle_seconds = 1};
  const std::string table = traffic::table(o, proven(), asked);
  EXPECT_NE(table.find("waits over 30 cycles (30.0 s): none: nobody counted boarded\n"),
            std::string::npos)
      << table;
  EXPECT_NE(table.find("most carried in any 5 minutes: none: nobody counted was carried\n"),
            std::string::npos)
      << table;
  const std::string json = traffic::json(o, proven(), asked);
  EXPECT_NE(json.find("\"over\": {\"threshold\": 30, \"percent\": null}"), std::string::npos)
      << json;
  EXPECT_NE(json.find("\"most_carried_in_five_minutes\": null"), std::string::npos) << json;
}

// Passengers set by hand at the edges of the definitions: an arrival in the warm-up's
// last cycle is not counted, a wait of 9 cycles is in the bin of 0-9 and one of 10 in the
// next, and doors that began to open before a passenger came end no wait before it began.
TEST(TrafficTest, TheFiguresCountAsDefinedAtTheirEdges) {
  traffic::outcome o;
  o.cycles = 60;
  const auto waiting = [](std::int64_t arrival, std::int64_t doors) {
    return traffic::passenger{.arrival = arrival,
                              .from = 2,
                              .to = 0,
                              .boarded = std::max(doors, arrival) + 1,
                              .alighted = 50,
                              .at_once = false,
                              .opened_at_origin = doors,
                              .opened_at_destination = 49};
  };
  o.passengers = {waiting(5, 30), waiting(6, 14), waiting(7, 16), waiting(20, 12)};
  const traffic::figures_asked asked{.profile = "by hand", .warm_up = 5};
  const traffic::times t = traffic::times_of(o, asked);
  EXPECT_EQ(t.arrived, 3U);
  EXPECT_EQ(traffic::waiting_time(o.passengers[3]), 0);
  EXPECT_EQ(t.waiting.max, 10);
  EXPECT_EQ(traffic::waits_of(o, asked).bins, (std::vector<std::size_t>{2, 1}));
}

// The five-minute figures against every window tried one by one: each window of so many
// cycles that lies within the counted cycles, the earliest of the worst.
void expect_the_windows_tried_one_by_one(const traffic::outcome& o, std::int64_t warm_up,
                                         std::int64_t window) {
  SCOPED_TRACE("warm-up " + std::to_string(warm_up) + ", window " + std::to_string(window));
  const traffic::figures_asked asked{.profile = "interfloor", .warm_up = warm_up};
  std::optional<traffic::window_figure> carried;
  std::optional<traffic::window_figure> waiting;
  std::optional<traffic::window_figure> destination;
  for (std::int64_t first = warm_up + 1; first + window - 1 <= o.cycles; ++first) {
    const std::int64_t last = first + window - 1;
    double alighted = 0;
    double served = 0;
    double waits = 0;
    double destinations = 0;
    for (const traffic::passenger& q : o.passengers) {
      if (q.arrival <= warm_up || q.alighted < 0) continue;
      if (q.alighted >= first && q.alighted <= last) ++alighted;
      if (q.arrival < first || q.arrival > last) continue;
      ++served;
      waits += static_cast<double>(traffic::waiting_time(q));
      destinations += static_cast<double>(traffic::to_destination(q));
    }
    if (!carried || alighted > carried->value) carried = {alighted, first, last};
    if (served == 0) continue;
    if (!waiting || waits / served > waiting->value) waiting = {waits / served, first, last};
    if (!destination || destinations / served > destination->value)
      destination = {destinations / served, first, last};
  }
  const auto same = [](const std::optional<traffic::window_figure>& got,
                       const std::optional<traffic::window_figure>& expected) {
    ASSERT_EQ(got.has_value(), expected.has_value());
    if (!got) return;
    EXPECT_NEAR(got->value, expected->value, 1e-9);
    EXPECT_EQ(got->first_cycle, expected->first_cycle);
    EXPECT_EQ(got->last_cycle, expected->last_cycle);
  };
  same(traffic::most_carried(o, asked, window), carried);
  const traffic::worst_window worst = traffic::worst_of(o, asked, window);
  same(worst.waiting, waiting);
  same(worst.destination, destination);
}

TEST(TrafficTest, TheWorstWindowsAreTheWorstOfEveryWindowWithinTheRun) {
  traffic::plan p;
  p.passengers = traffic::arrivals(traffic::profile::interfloor, 20, 300, 0, 3);
  const traffic::outcome o = traffic::run(p);
  for (const std::int64_t warm_up : std::vector<std::int64_t>{0, 150}) {
    for (const std::int64_t window :
         std::vector<std::int64_t>{1, 37, 200, o.cycles - warm_up, o.cycles - warm_up + 1})
      expect_the_windows_tried_one_by_one(o, warm_up, window);
  }
  // A few passengers set by hand, at the edges of windows of 10 cycles: arrivals and
  // alightings one window apart, a long wait alone and one beside short ones.
  traffic::outcome few;
  few.cycles = 40;
  const auto passenger = [](std::int64_t arrival, std::int64_t doors, std::int64_t alighted) {
    return traffic::passenger{.arrival = arrival,
                              .from = 0,
                              .to = 3,
                              .boarded = doors + 1,
                              .alighted = alighted,
                              .at_once = false,
                              .opened_at_origin = doors,
                              .opened_at_destination = alighted - 1};
  };
  few.passengers = {passenger(1, 0, 5),    passenger(2, 3, 11),   passenger(10, 30, 35),
                    passenger(11, 10, 21), passenger(21, 22, 31), passenger(40, 80, 85)};
  for (const std::int64_t window : std::vector<std::int64_t>{9, 10, 11})
    expect_the_windows_tried_one_by_one(few, 0, window);
  // Two arrivals a window and a cycle apart: the window just after the first ends a cycle
  // before the second arrives, and holds nobody; the worst is the second's alone, from the
  // cycle after.
  traffic::outcome two;
  two.cycles = 130;
  two.passengers = {passenger(10, 10, 12), passenger(21, 120, 125)};
  expect_the_windows_tried_one_by_one(two, 0, 10);
}

// Under up-peak the round trip the cabin makes, without its cycles of rest, is what the
// classical formula predicts for the passengers a trip carries, within 5%, at a light and
// a busy rate and for several seeds; the trips are counted in full, from floor 0 to floor 0.
TEST(TrafficTest, TheRoundTripIsTheClassicalPrediction) {
  for (const double rate : {10.0, 20.0}) {
    for (const std::uint64_t seed : {1U, 2U, 3U}) {
      SCOPED_TRACE("rate " + std::to_string(rate) + ", seed " + std::to_string(seed));
      traffic::plan p;
      p.passengers = traffic::arrivals(traffic::profile::up_peak, rate, 400, 0, seed);
      const traffic::outcome o = traffic::run(p);
      const traffic::round_trip_figures r = traffic::round_trip_of(o, {.profile = "up-peak"});
      ASSERT_GT(r.trips, 40U);
      EXPECT_NEAR(r.busy / r.predicted, 1.0, 0.05) << r.busy << " against " << r.predicted;
      EXPECT_GE(r.mean, r.busy);
      // Every passenger of floor 0 rode one of the trips, or the last one, not yet back.
      std::int64_t carried = 0;
      for (const traffic::round_trip& t : o.trips)
        carried += t.passengers;
      EXPECT_EQ(carried, 400);
    }
  }
}

// The round trip, the interval and the handling capacity as the table gives them, worked
// out again from the trips: in seconds of 1.5 a cycle, for a building of 400.
TEST(TrafficTest, TheIntervalAndTheHandlingCapacityFollowFromTheTrips) {
  traffic::plan p;
  p.passengers = traffic::arrivals(traffic::profile::up_peak, 10, 400, 0, 1);
  const traffic::outcome o = traffic::run(p);
  double trips = 0;
  double cycles = 0;
  double resting = 0;
  double passengers = 0;
  for (const traffic::round_trip& t : o.trips) {
    if (t.returned < 0) continue;
    ++trips;
    cycles += static_cast<double>(t.returned - t.departed);
    resting += static_cast<double>(t.resting);
    passengers += t.passengers;
  }
  const double seconds = 1.5;
  const double round_trip = cycles / trips * seconds;
  const double busy = (cycles - resting) / trips * seconds;
  const double load = passengers / trips;
  ASSERT_GT(round_trip, busy) << "the cabin rested in no trip";
  const double capacity = 300 * load / busy;
  const auto fixed = [](double value, int digits) {
    std::ostringstream out;
    out.setf(std::ios::fixed);
    out.precision(digits);
    out << value;
    return out.str();
  };
  const auto tenth = [&](double value) { return fixed(value, 1); };
  const auto hundredth = [&](double value) { return fixed(value, 2); };
  const std::string table = traffic::table(
      o, proven(), {.profile = "up-peak", .cycle_seconds = seconds, .population = 400});
  for (const std::string& expected :
       {"round trip: " + tenth(round_trip) + " seconds, " + tenth(busy) +
            " busy (without the rest), over " + std::to_string(static_cast<int>(trips)) +
            " trips; interval " + tenth(round_trip) + " seconds (one car)\n",
        "handling capacity: 300 P / RTT = 300 x " + hundredth(load) + " / " + hundredth(busy) +
            " s = " + tenth(capacity) + " passengers in 5 minutes, " + tenth(100 * capacity / 400) +
            "% of 400\n",
        // Every figure in seconds says so: the prediction's formula, the floors and the bins.
        std::string(" seconds = (2H + 5(S+1) + 2) x 1.5 s with H "),
        std::string("waiting by floor      passengers    mean  median  95th   max  (seconds)\n"),
        std::string("\nwaiting in seconds    passengers\n0.0-13.5   ")}) {
    EXPECT_NE(table.find(expected), std::string::npos) << expected << "\n" << table;
  }
}

// The 95% quantiles of Student's t as the tables publish them, at any degrees of freedom;
// an interval is t times the seeds' deviation (over n - 1) over the root of n.
TEST(TrafficTest, IntervalsTakeStudentsTAtAnyDegreesOfFreedom) {
  const std::pair<std::size_t, double> published[] = {{1, 12.7062},  {2, 4.3027},  {4, 2.7764},
                                                      {30, 2.0423},  {39, 2.0227}, {120, 1.9799},
                                                      {1000, 1.9623}};
  for (const auto& [freedom, t] : published)
    EXPECT_NEAR(traffic::student_t_quantile(0.975, freedom), t, 5e-5) << freedom;
  EXPECT_NEAR(traffic::student_t_quantile(0.995, 10), 3.1693, 5e-5);
  const traffic::estimate e = traffic::estimate_of({1, 2, 3, 4});
  EXPECT_DOUBLE_EQ(e.mean, 2.5);
  EXPECT_NEAR(e.half_width, traffic::student_t_quantile(0.975, 3) * std::sqrt(5.0 / 3) / 2, 1e-12);
  EXPECT_EQ(traffic::estimate_of({7}).half_width, 0);
}

// Short runs at a light rate: some have nobody who boarded or was served, whose figures
// are none and are left out of the means, not counted as 0; the CSV keeps every figure
// as it reads back and leaves those fields empty.
TEST(TrafficTest, RunsWithoutAFigureAreLeftOutOfItsMean) {
  traffic::curve_plan plan;
  plan.rates = {5};
  plan.rate_texts = {"5"};
  plan.seeds = 8;
  plan.passengers = 0;
  plan.cycles = 40;
  plan.asked.profile = "up-peak";
  const std::vector<traffic::curve_run> runs = traffic::run_curves(plan);
  std::vector<double> waits;
  std::size_t nobody_boarded = 0;
  std::size_t nobody_served = 0;
  for (const traffic::curve_run& r : runs) {
    if (r.figures.boarded > 0) waits.push_back(r.figures.waiting_mean);
    nobody_boarded += r.figures.boarded == 0 ? 1 : 0;
    nobody_served += r.figures.served == 0 ? 1 : 0;
  }
  ASSERT_GT(nobody_boarded, 0U) << "every run had a passenger: the case is not made";
  ASSERT_GT(waits.size(), 1U);
  const traffic::estimate e = traffic::estimate_of(waits);
  const auto tenth = [](double value) {
    std::ostringstream out;
    out.setf(std::ios::fixed);
    out.precision(1);
    out << value;
    return out.str();
  };
  const std::string table = traffic::curves_table(plan, runs);
  EXPECT_NE(table.find(" " + tenth(e.mean) + " ± " + tenth(e.half_width) + " "), std::string::npos)
      << table;
  EXPECT_NE(table.find("rate 5: nobody boarded in " + std::to_string(nobody_boarded) +
                       " of 8 runs and nobody was served in " + std::to_string(nobody_served) +
                       ": they are left out of the waiting and the travel figures\n"),
            std::string::npos)
      << table;
  // Read back, the CSV's waits are the runs' to the last bit.
  std::istringstream csv(traffic::curves_csv(plan, runs));
  std::string line;
  std::getline(csv, line);
  for (const traffic::curve_run& r : runs) {
    ASSERT_TRUE(std::getline(csv, line));
    std::vector<std::string> fields;
    std::stringstream cells(line);
    for (std::string cell; std::getline(cells, cell, ',');)
      fields.push_back(cell);
    fields.resize(26);
    if (r.figures.boarded == 0) {
      EXPECT_EQ(fields[12], "") << line;
    } else {
      EXPECT_EQ(std::stod(fields[12]), r.figures.waiting_mean) << line;
    }
    if (r.figures.served == 0) {
      EXPECT_EQ(fields[15], "") << line;
    }
  }
  // Nobody at all: every figure but the served is none.
  plan.asked.warm_up = 40;
  const std::string empty = traffic::curves_table(plan, traffic::run_curves(plan));
  EXPECT_NE(empty.find("\n5      0.0 ± 0.0       none           none"), std::string::npos) << empty;
}

// Curves of up-peak at rate 10 alone, of the seeds and passengers given.
traffic::curve_plan up_peak_at_10(int seeds, std::int64_t passengers) {
  traffic::curve_plan curves;
  curves.rates = {10};
  curves.rate_texts = {"10"};
  curves.seeds = seeds;
  curves.passengers = passengers;
  curves.asked.profile = "up-peak";
  return curves;
}

// The curves' table of up-peak runs of a car of the capacity at a light rate and at 60.
std::string up_peak_curves(int capacity, int light, int seeds) {
  traffic::curve_plan curves;
  curves.rates = {static_cast<double>(light), 60};
  curves.rate_texts = {std::to_string(light), "60"};
  curves.seeds = seeds;
  curves.asked.profile = "up-peak";
  curves.asked.capacity = capacity;
  return traffic::curves_table(curves, traffic::run_curves(curves));
}

// A car of a few places at a busy up-peak: nobody boards a full car, the ones left
// behind press again and are all served, no trip carries more than the car holds, and a
// car that holds everyone is no car of a capacity at all.
TEST(TrafficTest, ACarHoldsNoMoreThanItsCapacity) {
  const std::vector<traffic::passenger> arriving =
      traffic::arrivals(traffic::profile::up_peak, 40, 200, 0, 5);
  traffic::plan p;
  p.passengers = arriving;
  p.keep_session = true;
  p.capacity = 4;
  const traffic::outcome o = traffic::run(p);
  std::map<std::int64_t, int> change;  // riders from the end of each cycle on
  for (const traffic::passenger& q : o.passengers) {
    ASSERT_GE(q.alighted, 0) << "a passenger left unserved";
    ++change[q.boarded];
    --change[q.alighted];
  }
  int riding = 0;
  int most = 0;
  for (const auto& [cycle, delta] : change) {
    riding += delta;
    most = std::max(most, riding);
  }
  EXPECT_EQ(most, 4);
  for (const traffic::round_trip& t : o.trips)
    EXPECT_LE(t.passengers, 4);
  const traffic::round_trip_figures r = traffic::round_trip_of(o, {.profile = "up-peak"});
  EXPECT_EQ(r.most, 4);
  EXPECT_NE(traffic::table(o, proven(), {.profile = "up-peak", .capacity = 4})
                .find(" (100.0% of the car's 4), "),
            std::string::npos);
  // Over the rates, the queue at floor 0 stays steady at a light rate, and grows with the
  // run at one the car cannot carry.
  const std::string table = up_peak_curves(4, 5, 2);
  EXPECT_NE(table.find("saturation: the queue at floor 0 stays steady up to rate 5; at rate 60 it "
                       "grows with the run, by "),
            std::string::npos)
      << table;
  // Room for everyone: the same run as without a capacity.
  p.capacity = 1000;
  const traffic::outcome roomy = traffic::run(p);
  p.capacity = 0;
  EXPECT_EQ(roomy.session, traffic::run(p).session);
}

// A full car at the lobby is not opened again by newcomers, who wait as those left behind
// do: at full load the car carries as many whatever the demand, about 4 passengers a round
// trip of 33 cycles, where newcomers' presses once held it at floor 0 (in 3,000 cycles 124
// carried at rate 150, 8 at 300).
TEST(TrafficTest, AtFullLoadTheCarCarriesAsManyWhateverTheDemand) {
  std::vector<std::size_t> served;
  for (const double rate : {20.0, 150.0, 300.0}) {
    SCOPED_TRACE(rate);
    traffic::plan p;
    p.passengers = traffic::arrivals(traffic::profile::up_peak, rate, 0, 1500, 1);
    p.cycle_limit = 1500;
    p.capacity = 4;
    const traffic::outcome o = traffic::run(p);
    served.push_back(static_cast<std::size_t>(
        std::count_if(o.passengers.begin(), o.passengers.end(),
                      [](const traffic::passenger& q) { return q.boarded >= 0; })));
    for (const traffic::round_trip& t : o.trips)
      EXPECT_LE(t.passengers, 4);
  }
  for (const std::size_t carried : served) {
    EXPECT_GE(carried, 165U);
    EXPECT_LE(carried, 200U);
  }
}

// Saturation is a queue that grows with the run, not a long one: a car of 1 at rate 2
// carries what arrives, its lobby queue above the car's size but steady, and a run twice
// as long keeps it so; at rate 60 the queue of a run twice as long is about twice as long.
TEST(TrafficTest, ARateIsSaturatedWhenItsQueueGrowsWithTheRun) {
  const std::string table = up_peak_curves(1, 2, 5);
  EXPECT_NE(table.find("saturation: the queue at floor 0 stays steady up to rate 2; at rate 60 it "
                       "grows with the run, by "),
            std::string::npos)
      << table;
  // The same verdict from runs of two lengths: the mean queue as the last arrives.
  const auto mean_backlog = [](double rate, std::int64_t passengers) {
    double sum = 0;
    for (std::uint64_t seed = 1; seed <= 5; ++seed) {
      traffic::plan p;
      p.passengers = traffic::arrivals(traffic::profile::up_peak, rate, passengers, 0, seed);
      p.capacity = 1;
      sum += traffic::run(p).lobby_backlog;
    }
    return sum / 5;
  };
  EXPECT_LT(mean_backlog(2, 200), mean_backlog(2, 100) + 2);
  EXPECT_GT(mean_backlog(60, 200), 1.5 * mean_backlog(60, 100));
}

// One seed gives a figure but no interval: the tables say so, rather than "± 0.0".
TEST(TrafficTest, OneSeedGivesNoInterval) {
  const traffic::curve_plan curves = up_peak_at_10(1, 30);
  const std::string table = traffic::curves_table(curves, traffic::run_curves(curves));
  EXPECT_EQ(table.find("\u00b1"), std::string::npos) << table;
  EXPECT_NE(table.find("30.0 (one seed)"), std::string::npos) << table;
  EXPECT_EQ(traffic::estimate_text(traffic::estimate_of({2, 4})), "3.0 \u00b1 12.7");
  EXPECT_EQ(traffic::estimate_text(traffic::estimate_of({})), "none");
}

// What changes every figure is in the heading: the car's size, and the rules followed,
// which the CSV names in every row too.
TEST(TrafficTest, TheHeadingsSayTheCarAndTheRules) {
  traffic::curve_plan curves = up_peak_at_10(2, 20);
  curves.asked.capacity = 4;
  curves.rules = "mine.rules";
  const std::vector<traffic::curve_run> runs = traffic::run_curves(curves);
  const std::string table = traffic::curves_table(curves, runs);
  EXPECT_TRUE(
      table.starts_with("profile: up-peak, 20 passengers a run, 2 seeds a rate (1 to 2), a "
                        "car of 4, the rules of mine.rules; "))
      << table;
  // The drawing says the button's bound is of its press, which a car of 4 may not keep.
  EXPECT_NE(traffic::curves_svg(curves, runs, 78)
                .find(">the proven worst wait bounds a button's press: with a car of 4, one left "
                      "behind by a full car waits longer</text>"),
            std::string::npos);
  const std::string csv = traffic::curves_csv(curves, runs);
  EXPECT_TRUE(csv.starts_with("rules,profile,")) << csv;
  EXPECT_NE(csv.find("\nmine.rules,up-peak,10,1,20,"), std::string::npos) << csv;
  const traffic::compared first{
      .name = "a.rules", .runs = runs, .proven_bound = 78, .unproven = ""};
  const traffic::compared second{
      .name = "b.rules", .runs = runs, .proven_bound = 78, .unproven = ""};
  const std::string compared = traffic::comparison_table(curves, first, second);
  EXPECT_TRUE(
      compared.starts_with("profile: up-peak, rate 10, 20 passengers a run, 2 seeds (1 to "
                           "2), a car of 4, the same passengers through both; "))
      << compared;
}

// The classical round trip is predicted for traffic in which everyone boards at floor 0,
// whatever profile made it: lunchtime all going in, and passengers set by hand from floor 0.
TEST(TrafficTest, TheRoundTripIsPredictedWheneverEveryoneBoardsAtFloor0) {
  traffic::plan all_in;
  all_in.passengers = traffic::arrivals(traffic::profile::lunch, 10, 60, 0, 1, {100, 0, 0});
  const traffic::outcome o = traffic::run(all_in);
  const traffic::figures_asked lunch{.profile = "lunch:100:0:0"};
  EXPECT_NE(traffic::table(o, proven(), lunch).find("\nclassical prediction for "),
            std::string::npos);
  EXPECT_EQ(traffic::json(o, proven(), lunch).find("not_predicted"), std::string::npos);
  traffic::plan by_hand;
  by_hand.passengers = {traffic::passenger{.arrival = 1, .from = 0, .to = 3},
                        traffic::passenger{.arrival = 30, .from = 0, .to = 5}};
  EXPECT_NE(traffic::table(traffic::run(by_hand), proven(), {.profile = "by hand"})
                .find("\nclassical prediction for "),
            std::string::npos);
  // One passenger between floors 2 and 4 and it is traffic of no formula, which the JSON
  // says.
  by_hand.passengers.push_back(traffic::passenger{.arrival = 60, .from = 2, .to = 4});
  const std::string json = traffic::json(traffic::run(by_hand), proven(), {.profile = "by hand"});
  EXPECT_NE(json.find("\"predicted\": null, \"not_predicted\": \"the classical formulas are for "
                      "up-peak, down-peak and two-way traffic, in which every passenger boards "
                      "or alights at floor 0; 1 of the 3 passengers counted travelled between "
                      "the floors above it\""),
            std::string::npos)
      << json;
}

// A cut run's waits drawn say what made the run, label the counts they stand at, and
// draw the share who had boarded of every passenger counted, those still waiting too.
TEST(TrafficTest, ACutRunsWaitsAreDrawnOfEveryoneCounted) {
  traffic::plan p;
  p.passengers = traffic::arrivals(traffic::profile::up_peak, 60, 0, 800, 1);
  p.cycle_limit = 800;
  p.capacity = 4;
  const traffic::outcome o = traffic::run(p);
  const traffic::figures_asked asked{.profile = "up-peak", .warm_up = 100, .capacity = 4};
  const traffic::times t = traffic::times_of(o, asked);
  ASSERT_LT(t.waiting.count, t.arrived) << "everyone counted boarded";
  const std::string svg = traffic::waits_svg(o, asked, "", "rate 60, seed 1");
  EXPECT_NE(svg.find(">rate 60, seed 1, a car of 4, the first 100 cycles not counted</text>"),
            std::string::npos)
      << svg;
  EXPECT_NE(svg.find(">" + std::to_string(t.waiting.count) + " of " + std::to_string(t.arrived) +
                     " counted boarded; "),
            std::string::npos)
      << svg;
  // The line ends at the share who boarded: y = 64 + 326 (1 - share).
  const std::smatch last = [&] {
    std::smatch m;
    EXPECT_TRUE(std::regex_search(svg, m, std::regex(R"re( ([0-9.]+),([0-9.]+)"/>\n<line)re")));
    return m;
  }();
  const double share = static_cast<double>(t.waiting.count) / static_cast<double>(t.arrived);
  EXPECT_NEAR(std::stod(last[2]), 64 + 326 * (1 - share), 0.1);
  // Every count label on the left stands at its own height: y = 64 + 326 (1 - n / top).
  const std::regex label(R"re(<text x="54.0" y="([0-9.]+)" text-anchor="end">([0-9]+)</text>)re");
  std::vector<std::pair<double, int>> labels;
  for (auto at = std::sregex_iterator(svg.begin(), svg.end(), label); at != std::sregex_iterator();
       ++at)
    labels.emplace_back(std::stod((*at)[1]) - 4, std::stoi((*at)[2]));
  ASSERT_GE(labels.size(), 2U);
  const int top = labels.back().second;
  for (const auto& [y, n] : labels)
    EXPECT_NEAR(y, 64 + 326 * (1 - static_cast<double>(n) / top), 0.1) << n;
}

// A run's waits drawn: a bar a bin of ten cycles, and with seconds the share that waited
// over a minute, as the waits themselves give it.
TEST(TrafficTest, ARunsWaitsAreDrawnWithTheShareOverAMinute) {
  traffic::plan p;
  p.passengers = traffic::arrivals(traffic::profile::interfloor, 30, 300, 0, 1);
  const traffic::outcome o = traffic::run(p);
  const traffic::figures_asked asked{.profile = "interfloor", .cycle_seconds = 1.5};
  const std::string svg = traffic::waits_svg(o, asked, "a<b.rules");
  EXPECT_TRUE(svg.starts_with("<svg ") && svg.ends_with("</svg>\n"));
  EXPECT_NE(svg.find("Waiting times: interfloor, a&lt;b.rules"), std::string::npos);
  const traffic::waits_by w = traffic::waits_of(o, asked);
  std::size_t bars = 0;
  for (std::size_t at = svg.find("fill=\"#aec7e8\""); at != std::string::npos;
       at = svg.find("fill=\"#aec7e8\"", at + 1))
    ++bars;
  EXPECT_EQ(bars, w.bins.size());
  double over = 0;
  double boarded = 0;
  for (const traffic::passenger& q : o.passengers) {
    if (q.boarded < 0) continue;
    ++boarded;
    if (static_cast<double>(traffic::waiting_time(q)) * 1.5 > 60) ++over;
  }
  std::ostringstream share;
  share.setf(std::ios::fixed);
  share.precision(1);
  share << 100 * over / boarded << "% of those who boarded waited over 60 s";
  EXPECT_NE(svg.find(share.str()), std::string::npos) << share.str() << "\n" << svg;
}

// A day's demand read from its periods: each period's arrivals within its cycles and of
// its profile, its figures those of its own passengers, and a file that is not one said
// with its line.
TEST(TrafficTest, ADaysDemandIsRunPeriodByPeriod) {
  const std::vector<traffic::period> periods = traffic::read_demand(
      "day", "# a morning\n300 30 up-peak\n\n200 0 mixed\r\n 300 20 down-peak  # home\n");
  ASSERT_EQ(periods.size(), 3U);
  EXPECT_EQ(periods[1].first_cycle, 301);
  EXPECT_EQ(periods[2].first_cycle, 501);
  EXPECT_EQ(periods[2].profile_name, "down-peak");
  traffic::plan p;
  p.passengers = traffic::arrivals_over(periods, 4);
  for (const traffic::passenger& q : p.passengers) {
    ASSERT_TRUE(q.arrival <= 300 || q.arrival > 500) << "an arrival in a period of rate 0";
    EXPECT_EQ(q.arrival <= 300 ? q.from : q.to, 0) << q.arrival;
  }
  const traffic::outcome o = traffic::run(p);
  const traffic::figures_asked asked{.profile = "demand of day", .periods = periods};
  const std::string table = traffic::table(o, proven(), asked);
  std::vector<std::int64_t> morning;
  for (const traffic::passenger& q : o.passengers) {
    if (q.arrival <= 300) morning.push_back(traffic::waiting_time(q));
  }
  const traffic::spread s = traffic::spread_of(morning);
  std::ostringstream expected;
  expected.setf(std::ios::fixed);
  expected.precision(1);
  expected << "period 1: cycles 1-300, up-peak at 30: " << morning.size() << " passengers, "
           << morning.size() << " served\n  waiting";
  EXPECT_NE(table.find(expected.str()), std::string::npos) << expected.str() << "\n" << table;
  expected.str("");
  expected << " " << s.mean << " ";
  EXPECT_NE(table.find(expected.str(), table.find("period 1:")), std::string::npos) << table;
  EXPECT_NE(table.find("period 2: cycles 301-500, mixed at 0: 0 passengers, 0 served\n"),
            std::string::npos)
      << table;
  EXPECT_NE(traffic::json(o, proven(), asked).find("\"periods\": [\n    {\"first_cycle\": 1, "),
            std::string::npos);
  const std::pair<std::string, const char*> bad[] = {
      {"", "day: no period: a line reads CYCLES RATE PROFILE"},
      {"100 20\n", "day:1:7: expected CYCLES RATE PROFILE, such as 1000 20 up-peak"},
      {"100 20 up-peak\n0 20 up-peak\n", "day:2:1: invalid cycles '0': expected a whole number"},
      {"100 fast up-peak\n", "day:1:5: invalid rate 'fast'"},
      {"100 20 lunch:50:50:50\n", "day:1:8: invalid profile 'lunch:50:50:50'"},
      // What cannot be seen is said so that it can: a byte order mark, a NUL.
      {"\xEF\xBB\xBF"
       "100 20 up-peak\n",
       "day:1:1: a byte order mark: a demand file is plain text; save it without one"},
      {std::string("100\0 20 up-peak\n", 16), "day:1:1: invalid cycles '100\\x00'"},
      // More passengers than a run keeps are refused before any arrives.
      {"50000000 1000 up-peak\n",
       "day:1:1: the periods up to this line would bring more than 1000000 passengers, on the "
       "average"},
      {"5000000 10 up-peak\n5000000 10 up-peak\n5000000 10 up-peak\n",
       "day:3:1: the periods up to this line would bring more than 1000000 passengers"},
      // A line past the longest any text file of the tools may hold, where it goes past.
      {"100 20 up-peak " + std::string(4096, ' ') + "\n",
       "day:1:4097: a line of more than 4,096 bytes"},
      // The periods end by the longest run, and one cycle past it is refused.
      {"50000000 0 up-peak\n50000001 0 up-peak\n",
       "day:2:1: invalid cycles '50000001': expected a whole number, 1 to 50000000 (the periods "
       "end by cycle 100000000)"},
  };
  // Periods that end exactly at the longest run are a day.
  const std::vector<traffic::period> longest =
      traffic::read_demand("day", "50000000 0 up-peak\n50000000 0 down-peak\n");
  ASSERT_EQ(longest.size(), 2U);
  EXPECT_EQ(longest[1].first_cycle + longest[1].cycles - 1, traffic::longest_run);
  for (const auto& [text, message] : bad) {
    try {
      (void)traffic::read_demand("day", text);
      ADD_FAILURE() << text;
    } catch (const traffic::demand_error& e) {
      EXPECT_TRUE(e.message.starts_with(message)) << e.message;
    }
  }
}

// Lunchtime's split: the passengers go in from floor 0, out to it and between the floors
// above it in the shares given, and each trip is between two floors.
TEST(TrafficTest, LunchtimeSplitsThePassengersAsGiven) {
  for (const traffic::lunch_split split : {traffic::lunch_split{}, traffic::lunch_split{50, 30, 20},
                                           traffic::lunch_split{100, 0, 0}}) {
    const std::vector<traffic::passenger> all =
        traffic::arrivals(traffic::profile::lunch, 50, 20000, 0, 7, split);
    ASSERT_EQ(all.size(), 20000U);
    std::array<double, 3> shares{};
    for (const traffic::passenger& p : all) {
      ASSERT_NE(p.from, p.to);
      shares.at(p.from == 0 ? 0 : p.to == 0 ? 1 : 2) += 100.0 / 20000;
    }
    EXPECT_NEAR(shares[0], split.in, 1.5);
    EXPECT_NEAR(shares[1], split.out, 1.5);
    EXPECT_NEAR(shares[2], split.between, 1.5);
  }
}

// Curves read in seconds: every time of the tables and the picture at the cycle's length,
// and the handling capacity per five minutes; the CSV keeps its cycles and says the length.
TEST(TrafficTest, CurvesInSecondsSayTheirUnit) {
  traffic::curve_plan plan;
  plan.rates = {10};
  plan.rate_texts = {"10"};
  plan.seeds = 2;
  plan.asked.profile = "up-peak";
  plan.asked.cycle_seconds = 2;
  std::vector<traffic::curve_run> runs;
  for (const std::uint64_t seed : {1U, 2U}) {
    traffic::curve_run r;
    r.seed = seed;
    r.figures.boarded = 1;
    r.figures.served = 1;
    r.figures.waiting_mean = 10;
    r.figures.trips = 3;
    r.figures.round_trip = 30;
    r.figures.busy = 25;
    r.figures.load = 5;
    runs.push_back(r);
  }
  const std::string table = traffic::curves_table(plan, runs);
  EXPECT_NE(table.find("its 95% interval, times in seconds\n"), std::string::npos) << table;
  EXPECT_TRUE(std::regex_search(table, std::regex("\n10 +1\\.0 ± 0\\.0 +20\\.0 ± 0\\.0 ")))
      << table;
  EXPECT_NE(table.find("round trips from floor 0 in seconds: "), std::string::npos) << table;
  // 300 x 5 passengers over 25 cycles of 2 s: 30 passengers in five minutes.
  EXPECT_TRUE(std::regex_search(table, std::regex("\n10 +60\\.0 ± 0\\.0 +50\\.0 ± 0\\.0 .* "
                                                  "30\\.0 ± 0\\.0\n")))
      << table;
  EXPECT_NE(traffic::curves_svg(plan, runs, 78).find(">78 (156.0 s)</text>"), std::string::npos);
  EXPECT_NE(traffic::curves_csv(plan, runs).find("\n,up-peak,10,1,100,,0,,2,"), std::string::npos)
      << traffic::curves_csv(plan, runs);
}

// Two controllers over two rates: a comparison's table for each rate, the pairs of the
// same passengers side by side in the CSV, and both curves drawn with their difference.
TEST(TrafficTest, TwoControllersAreComparedAtEveryRate) {
  traffic::curve_plan plan;
  plan.rates = {10, 20};
  plan.rate_texts = {"10", "20"};
  plan.seeds = 2;
  plan.asked.profile = "up-peak";
  traffic::compared first;
  traffic::compared second;
  first.name = "a.rules";
  second.name = "b,c.rules";
  first.proven_bound = 78;
  second.proven_bound = 64;
  for (std::size_t rate = 0; rate < 2; ++rate) {
    for (const std::uint64_t seed : {1U, 2U}) {
      traffic::curve_run run;
      run.rate = rate;
      run.seed = seed;
      run.figures.boarded = 1;
      run.figures.served = 1;
      run.figures.waiting_mean = 10.0 * static_cast<double>(rate + 1) + static_cast<double>(seed);
      first.runs.push_back(run);
      run.figures.waiting_mean += 2;
      second.runs.push_back(run);
    }
  }
  const std::string tables = traffic::comparison_tables(plan, first, second);
  EXPECT_NE(tables.find("profile: up-peak, rate 10, "), std::string::npos) << tables;
  EXPECT_NE(tables.find("\n\nprofile: up-peak, rate 20, "), std::string::npos) << tables;
  EXPECT_TRUE(std::regex_search(tables, std::regex("rate 20,.*\n.*\n.*\nwaiting mean +21\\.5 ± "
                                                   "[0-9.]+ +23\\.5 ± [0-9.]+ +2\\.0 ± 0\\.0\n")))
      << tables;
  std::istringstream csv(traffic::comparison_csv(plan, first, second));
  std::string line;
  std::getline(csv, line);
  EXPECT_TRUE(line.starts_with("rules,profile,rate_per_100_cycles,seed,")) << line;
  std::vector<std::string> leads;
  while (std::getline(csv, line))
    leads.push_back(line.substr(0, line.find(",up-peak,") + 13));
  EXPECT_EQ(leads,
            (std::vector<std::string>{"a.rules,up-peak,10,1", "\"b,c.rules\",up-peak,10,1",
                                      "a.rules,up-peak,10,2", "\"b,c.rules\",up-peak,10,2",
                                      "a.rules,up-peak,20,1", "\"b,c.rules\",up-peak,20,1",
                                      "a.rules,up-peak,20,2", "\"b,c.rules\",up-peak,20,2"}));
  const std::string svg = traffic::comparison_svg(plan, first, second);
  for (const char* shown :
       {">Two controllers over the arrival rate: up-peak</text>",
        "b,c.rules less a.rules: 10: 2.0 ± 0.0, 20: 2.0 ± 0.0</text>", ">a.rules</text>",
        ">b,c.rules</text>", ">proven worst wait, 64</text>"})
    EXPECT_NE(svg.find(shown), std::string::npos) << shown << "\n" << svg;
}

// Rates close together keep their labels apart: one that would run into the one before it
// is left out.
TEST(TrafficTest, TheCurvesLabelsOfCloseRatesStayApart) {
  traffic::curve_plan plan;
  plan.rates = {5, 5.5, 30};
  plan.rate_texts = {"5", "5.5", "30"};
  plan.seeds = 2;
  plan.asked.profile = "up-peak";
  std::vector<traffic::curve_run> runs;
  for (std::size_t rate = 0; rate < 3; ++rate) {
    for (const std::uint64_t seed : {1U, 2U}) {
      traffic::curve_run r;
      r.rate = rate;
      r.seed = seed;
      r.figures.boarded = 1;
      r.figures.served = 1;
      r.figures.waiting_mean = static_cast<double>(seed);
      runs.push_back(r);
    }
  }
  const std::string svg = traffic::curves_svg(plan, runs, 78);
  EXPECT_NE(svg.find("text-anchor=\"middle\">5</text>"), std::string::npos);
  EXPECT_EQ(svg.find("text-anchor=\"middle\">5.5</text>"), std::string::npos);
  EXPECT_NE(svg.find("text-anchor=\"middle\">30</text>"), std::string::npos);
}

// Two controllers' figures and their difference, the second's less the first's.
TEST(TrafficTest, TheComparisonsDifferenceIsTheSecondLessTheFirst) {
  traffic::curve_plan plan;
  plan.asked.profile = "up-peak";
  plan.rate_texts = {"10"};
  plan.seeds = 2;
  traffic::compared first;
  traffic::compared second;
  first.name = "a.rules";
  second.name = "b.rules";
  for (const double wait : {10.0, 12.0}) {
    traffic::curve_run run;
    run.figures.boarded = 1;
    run.figures.waiting_mean = wait;
    first.runs.push_back(run);
    run.figures.waiting_mean = wait + 3;
    second.runs.push_back(run);
  }
  const std::string table = traffic::comparison_table(plan, first, second);
  EXPECT_TRUE(std::regex_search(table, std::regex("\nwaiting mean +11\\.0 ± 12\\.7 +14\\.0 ± "
                                                  "12\\.7 +3\\.0 ± 0\\.0\n")))
      << table;
}

// Curves over the arrival rate: the same bytes from one worker and from eight, and the
// CSV's runs, read back, give the table's means to its tenth.
TEST(TrafficTest, CurvesOverTheRateAreTheSameForAnyJobsAndTheCsvIsTheTable) {
  const std::string own = process::own_folder();
  std::array<std::string, 2> tables;
  std::array<std::string, 2> csvs;
  std::array<std::string, 2> svgs;
  for (std::size_t at = 0; at < 2; ++at) {
    const std::string jobs = at == 0 ? "--jobs=1" : "--jobs=8";
    const process::run_result r =
        process::run_program(TRAFFIC_BINARY,
                             {"--rates=5,20,40", "--seeds=3", "--passengers=40", jobs,
                              "--csv=" + own + "c.csv", "--svg=" + own + "c.svg"},
                             "");
    ASSERT_EQ(r.status, 0) << r.errors;
    tables.at(at) = r.output;
    csvs.at(at) = process::read_file(own + "c.csv");
    svgs.at(at) = process::read_file(own + "c.svg");
  }
  EXPECT_EQ(tables[0], tables[1]);
  EXPECT_EQ(csvs[0], csvs[1]);
  EXPECT_EQ(svgs[0], svgs[1]);
  EXPECT_TRUE(svgs[0].starts_with("<svg ")) << svgs[0];
  // It says what it shows, draws the waiting's maximum and its intervals with caps.
  const std::string made =
      std::string(">40 passengers a run, 3 seeds a rate (1 to 3); each point ") +
      "the mean over the seeds, its bar the 95% interval</text>";
  for (const std::string& shown :
       {std::string(">Times over the arrival rate: up-peak, the program's own rules</text>"), made,
        std::string(">waiting, max</text>"), std::string(">95% interval over the seeds</text>"),
        std::string(">a button's proven worst wait,</text>"), std::string(">78</text>")})
    EXPECT_NE(svgs[0].find(shown), std::string::npos) << shown;
  // One row a rate and seed.
  std::istringstream rows(csvs[0]);
  std::string line;
  std::getline(rows, line);
  EXPECT_EQ(line,
            "rules,profile,rate_per_100_cycles,seed,passengers,cycles,warm_up_cycles,capacity,"
            "cycle_seconds,arrived,boarded,served,waiting_mean_cycles,waiting_p95_cycles,waiting_"
            "max_cycles,"
            "transit_mean_cycles,destination_mean_cycles,destination_p95_cycles,"
            "destination_max_cycles,lobby_backlog,trips,round_trip_cycles,busy_round_trip_cycles,"
            "load,stops,highest_floor,rate_percent_of_population,population");
  std::map<std::string, std::vector<double>> waiting_means;
  std::map<std::string, std::vector<double>> destination_maxes;
  std::map<std::string, std::vector<double>> round_trips;
  std::map<std::string, std::vector<double>> capacities;
  std::size_t count = 0;
  while (std::getline(rows, line)) {
    std::vector<std::string> fields;
    std::istringstream cells(line);
    for (std::string cell; std::getline(cells, cell, ',');)
      fields.push_back(cell);
    // 28 fields, the last two empty: the rates are not shares of a population.
    ASSERT_EQ(std::count(line.begin(), line.end(), ','), 27) << line;
    ASSERT_TRUE(line.ends_with(",,")) << line;
    EXPECT_EQ(fields[0] + "," + fields[1] + "," + fields[4] + "," + fields[5] + "," + fields[6] +
                  "," + fields[7] + "," + fields[8],
              ",up-peak,40,,0,,")
        << line;
    waiting_means[fields[2]].push_back(std::stod(fields[12]));
    destination_maxes[fields[2]].push_back(std::stod(fields[18]));
    if (fields[20] != "0") {
      round_trips[fields[2]].push_back(std::stod(fields[21]));
      capacities[fields[2]].push_back(100 * std::stod(fields[23]) / std::stod(fields[22]));
    }
    ++count;
  }
  EXPECT_EQ(count, 9U);
  // Each rate's row of the table: the mean of its seeds' figures.
  for (const char* rate : {"5", "20", "40"}) {
    SCOPED_TRACE(rate);
    const auto mean = [](const std::vector<double>& v) {
      double total = 0;
      for (const double x : v)
        total += x;
      return total / static_cast<double>(v.size());
    };
    const std::regex row("\n" + std::string(rate) +
                         R"( +[0-9.]+ ± [0-9.]+ +([0-9.]+) ± [0-9.]+ (.*) ([0-9.]+) ± [0-9.]+\n)");
    std::smatch match;
    ASSERT_TRUE(std::regex_search(tables[0], match, row)) << tables[0];
    EXPECT_NEAR(std::stod(match[1]), mean(waiting_means[rate]), 0.051);
    EXPECT_NEAR(std::stod(match[3]), mean(destination_maxes[rate]), 0.051);
    // And its row of round trips, after the first table: the interval and the handling
    // capacity 100 P / busy round trip.
    const std::size_t trips_at = tables[0].find("\nround trips from floor 0 in cycles: ");
    ASSERT_NE(trips_at, std::string::npos) << tables[0];
    const std::string trips = tables[0].substr(trips_at);
    const std::regex trip_row("\n" + std::string(rate) +
                              R"( +([0-9.]+) ± [0-9.]+ .* ([0-9.]+) ± [0-9.]+\n)");
    ASSERT_TRUE(std::regex_search(trips, match, trip_row)) << trips;
    EXPECT_NEAR(std::stod(match[1]), mean(round_trips[rate]), 0.051);
    EXPECT_NEAR(std::stod(match[2]), mean(capacities[rate]), 0.051);
  }
}

// The program's rules compared with themselves: the same passengers through both, so
// every difference is 0, and the bounds are the program's own, carried by the tool; and
// compared with other rules, each column is its own controller's.
TEST(TrafficTest, ComparedControllersDifferInWhatTheyDoAlone) {
  const std::string traffic = TRAFFIC_BINARY;
  const std::string verify = traffic.substr(0, traffic.rfind('/') + 1) + "elevator-verify";
  const std::string rules = process::own_folder() + "own.rules";
  process::write_file(rules, process::run_program(verify, {"--print-rules"}, "").output);
  const process::run_result r = process::run_program(
      TRAFFIC_BINARY, {"--rules=" + rules, "--rules=" + rules, "--rate=30", "--seeds=4"}, "");
  ASSERT_EQ(r.status, 0) << r.errors;
  std::istringstream lines(r.output);
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line,
            "profile: up-peak, rate 30, 100 passengers a run, 4 seeds (1 to 4), the same "
            "passengers through both; the mean over the seeds and its 95% interval, times in "
            "cycles");
  std::getline(lines, line);
  EXPECT_TRUE(line.starts_with("figure ")) << line;
  std::size_t figures = 0;
  while (std::getline(lines, line)) {
    if (line.starts_with("proven worst wait")) {
      EXPECT_TRUE(std::regex_match(line, std::regex("proven worst wait +78 +78 +0"))) << line;
      continue;
    }
    ++figures;
    EXPECT_TRUE(line.ends_with("0.0 ± 0.0")) << line;
  }
  EXPECT_EQ(figures, 8U);
  // Two different controllers: each column its own, so the passengers who ride the second
  // wait and travel otherwise, and somewhere the difference is not nothing.
  const process::run_result other = process::run_program(
      TRAFFIC_BINARY,
      {"--rules=" + rules, "--rules=" + std::string(RULES_DIR) + "/no_reopening.rules", "--rate=30",
       "--seeds=4"},
      "");
  ASSERT_EQ(other.status, 0) << other.errors;
  std::istringstream compared(other.output);
  std::size_t differing = 0;
  while (std::getline(compared, line)) {
    if (line.starts_with("proven worst wait")) {
      EXPECT_TRUE(std::regex_match(line, std::regex("proven worst wait +78 +79 +1"))) << line;
    } else if (line.find(" ± ") != std::string::npos && !line.ends_with(" 0.0 ± 0.0")) {
      ++differing;
    }
  }
  EXPECT_GE(differing, 4U) << other.output;
}

// The bounds are read from the proof's JSON as a JSON reader reads it, whatever its
// layout: every number whole, and anything that is not the proof's own JSON refused.
TEST(TrafficTest, BoundsAreReadAsTheProofsJson) {
  const std::string table = process::read_file(BOUNDS_FILE);
  EXPECT_EQ(traffic::read_bounds(table), proven());
  const auto with_up_0 = [&](const std::string& wait) {
    std::string changed = table;
    const std::string up_0 = R"({"button": "up 0", "without_presses": 78, "worst_wait": 78})";
    const std::size_t at = changed.find(up_0);
    return changed.replace(
        at, up_0.size(),
        R"({"button": "up 0", "without_presses": 78, "worst_wait": )" + wait + "}");
  };
  EXPECT_EQ(traffic::read_bounds(with_up_0("1e2")).at("up 0"), 100);
  for (const char* wrong : {"78x", "-5", "7.5", "\"78\"", "1e30"}) {
    SCOPED_TRACE(wrong);
    EXPECT_THROW(traffic::read_bounds(with_up_0(wrong)), std::invalid_argument);
  }
  const std::string unknown = R"({"button": "floor 9"}, )";
  std::string with_unknown = table;
  with_unknown.insert(table.find("[{\"button\"") + 1, unknown);
  EXPECT_THROW(traffic::read_bounds(with_unknown), std::invalid_argument);
  EXPECT_THROW(
      traffic::read_bounds(R"({"all_checks_hold": true, "buttons": [{"button": "floor 0"}, )"
                           R"({"button": "floor 1", "worst_wait": 61}]})"),
      std::invalid_argument);
  EXPECT_THROW(traffic::read_bounds(table.substr(0, table.size() / 2)), std::invalid_argument);
  // A failed proof's first failed check, compact or laid out by lines.
  for (const char* layout :
       {R"({"all_checks_hold":false,"buttons":[],"checks":[)"
        R"({"check":"no rule holds","verdict":"held"},)"
        R"({"check":"the floor stays within 0 to 6","verdict":"failed"}]})",
        "{\n  \"all_checks_hold\": false,\n  \"buttons\": [],\n  \"checks\": [\n"
        "    {\n      \"check\": \"the floor stays within 0 to 6\",\n"
        "      \"verdict\": \"failed\"\n    }\n  ]\n}\n"}) {
    SCOPED_TRACE(layout);
    EXPECT_EQ(traffic::unproven_reason(layout),
              "the proof fails \"the floor stays within 0 to 6\"");
    EXPECT_EQ(traffic::read_bounds(layout).at("up 0"), traffic::unproven);
  }
  EXPECT_EQ(traffic::unproven_reason(table), "");
}

// The tool's binary: usage, failures and what it writes.
TEST(TrafficTest, TheToolSaysWhatWentWrong) {
  const std::string with_bounds = std::string("--bounds=") + BOUNDS_FILE;
  const std::string own = process::own_folder();
  const std::string output = own + "both";
  const std::string link_to_it = own + "link";
  ASSERT_EQ(::symlink(output.c_str(), link_to_it.c_str()), 0);
  // Bounds no controller keeps: every button's worst wait 1 cycle.
  const std::string too_tight = own + "tight.json";
  {
    std::string entries;
    for (const auto& [button, wait] : proven())
      entries +=
          (entries.empty() ? "" : ", ") + ("{\"button\": \"" + button) + "\", \"worst_wait\": 1}";
    std::FILE* file = std::fopen(too_tight.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs(("{\"all_checks_hold\": true, \"buttons\": [" + entries + "]}\n").c_str(), file);
    std::fclose(file);
  }
  struct tool_case {
    const char* name;
    std::vector<std::string> arguments;
    int status;
    const char* says;  // on standard error, or on standard output with status 0
  };
  const tool_case cases[] = {
      {"help", {"--help"}, 0, "Usage: elevator-traffic"},
      {"version", {"--version"}, 0, "elevator-traffic"},
      {"unknown profile", {"--profile=brunch"}, 2, "unknown profile 'brunch'"},
      {"a lunch split of two", {"--profile=lunch:50:50"}, 2, "expected lunch:IN:OUT:BETWEEN"},
      {"a lunch split over 100", {"--profile=lunch:50:30:30"}, 2, "which sum to 100"},
      {"a lunch split not a number", {"--profile=lunch:50:3x:20"}, 2, "which sum to 100"},
      {"a split of another profile", {"--profile=up-peak:50:30:20"}, 2, "only lunch takes a split"},
      {"a demand and a rate", {"--demand=/dev/null", "--rate=5"}, 2, "--demand gives the periods'"},
      {"a demand of no period", {with_bounds, "--demand=/dev/null"}, 2, "/dev/null: no period"},
      {"zero rate", {"--rate=0"}, 2, "invalid rate '0'"},
      {"rate not a number", {"--rate=fast"}, 2, "invalid rate 'fast'"},
      {"bad passenger", {"--passenger=1:3:3"}, 2, "invalid passenger '1:3:3'"},
      {"passengers and cycles", {"--passengers=3", "--cycles=9"}, 2, "not both"},
      {"bounds unreadable", {"--bounds=/nonexistent/b.json"}, 2, "cannot read /nonexistent/b.json"},
      {"bounds not verify's", {"--bounds=/dev/null"}, 2, "is not elevator-verify --json output"},
      {"session unwritable",
       {with_bounds, "--session=/nonexistent/s"},
       2,
       "cannot write /nonexistent/s"},
      {"run unwritable", {with_bounds, "--run=/dev/full"}, 2, "cannot write /dev/full"},
      {"a passenger by hand", {with_bounds, "--passenger=1:0:3"}, 0, "passengers served: 1 of 1\n"},
      // A wait over its button's bound with no break of the restriction contradicts it.
      {"a wait the bounds deny",
       {"--bounds=" + too_tight, "--passenger=1:3:0"},
       1,
       "elevator-traffic: down 3 pressed in cycle 1 waited "},
      // Bounds that are no file, or no end of one.
      {"bounds a folder", {"--bounds=" + own}, 2, "Is a directory"},
      {"bounds without end",
       {"--bounds=/dev/zero"},
       2,
       "cannot read /dev/zero: it holds more than 1 MiB"},
      // What cannot end in a bounded number of cycles, or would not fit.
      {"arrivals that never come",
       {with_bounds, "--rate=1e-300", "--passengers=1"},
       2,
       "--passengers=1 at --rate=1e-300 would take more than 50000000 cycles to arrive"},
      {"a passenger at the end of time",
       {with_bounds, "--passenger=9223372036854775807:0:3"},
       2,
       "a cycle 1 to 100000000"},
      {"too many passengers", {with_bounds, "--passengers=2147483648"}, 2, "1 to 1000000"},
      {"a threshold list with a hole", {"--over=20,,60"}, 2, "invalid --over ''"},
      {"a cycle of no length", {"--cycle-seconds=0"}, 2, "the seconds of a cycle, 0.01 to 300"},
      {"a population without seconds", {"--population=500"}, 2, "needs --cycle-seconds"},
      {"curves as one run's JSON", {"--rates=5,10", "--json"}, 2, "--json is for one run"},
      {"the curves' runs without curves", {"--csv=/dev/null"}, 2, "--csv gives the curves' runs"},
      {"a rate and rates", {"--rate=5", "--rates=5,10"}, 2, "give --rate or --rates, not both"},
      {"curves of a population",
       {"--rates=5", "--cycle-seconds=2", "--population=100"},
       2,
       "--population gives one run's handling capacity as a share, or the rates in percent: "
       "not with --rates in passengers per 100 cycles"},
      {"a rate in percent without a population",
       {"--rate=12%", "--cycle-seconds=1.5"},
       2,
       "--rate=12% is a share of the building's population in 5 minutes: give --population and "
       "--cycle-seconds"},
      {"a rate over 100%", {"--rate=120%"}, 2, "invalid rate '120%': expected a percent"},
      {"rates of two units",
       {"--rates=5%,10", "--population=400", "--cycle-seconds=1.5"},
       2,
       "give every rate in percent or none"},
      {"a share past what a run takes",
       {"--rate=90%", "--population=4000", "--cycle-seconds=1.5"},
       2,
       "--rate=90% of 4000 is 1800 passengers per 100 cycles, more than the 1000 a run takes"},
      {"a series of curves",
       {"--rates=5,10", "--series=" + own + "series.csv"},
       2,
       "--series gives one run's figures over time: not with --rates or two --rules"},
      {"a series in the file of the session",
       {with_bounds, "--passenger=1:0:3", "--session=" + output, "--series=" + output},
       2,
       "--session and --series name the same file"},
      {"two controllers in seconds",
       {"--rules=a", "--rules=b", "--cycle-seconds=2"},
       2,
       "not with two --rules"},
      {"seeds past the last",
       {"--rates=5", "--seed=9223372036854775807", "--seeds=2"},
       2,
       "--seed=9223372036854775807 with --seeds=2 runs past the last seed, 9223372036854775807"},
      {"three controllers", {"--rules=a", "--rules=b", "--rules=c"}, 2, "two controllers at most"},
      {"two controllers as JSON",
       {"--rules=a", "--rules=b", "--json"},
       2,
       "not with --passenger, --json"},
      {"two controllers drawn without rates",
       {"--rules=a", "--rules=b", "--svg=/dev/null"},
       2,
       "--svg of two --rules draws their curves: give --rates"},
      {"thresholds, seconds and a warm-up",
       {"--passenger=1:0:3", "--over=0,5", "--cycle-seconds=1.5", "--warm-up=0"},
       0,
       "waits over 0 cycles (0.0 s): 0.0%\nwaits over 5 cycles (7.5 s): 0.0%\n"},
      {"too many cycles", {with_bounds, "--cycles=1000000000000"}, 2, "1 to 100000000"},
      {"too many passengers over the cycles",
       {with_bounds, "--cycles=100000000", "--rate=1000"},
       2,
       "--cycles=100000000 at --rate=1000 would bring more than 1000000 passengers"},
      // One file for the session and the run would hold the two interleaved.
      {"session and run in one file",
       {with_bounds, "--passenger=1:0:3", "--session=" + output, "--run=" + output},
       2,
       "--session and --run name the same file"},
      {"session and run in one file through a link",
       {with_bounds, "--passenger=1:0:3", "--session=" + link_to_it, "--run=" + output},
       2,
       "--session and --run name the same file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const process::run_result r = process::run_program(TRAFFIC_BINARY, c.arguments, "");
    EXPECT_EQ(r.status, c.status) << r.errors;
    EXPECT_NE((c.status == 0 ? r.output : r.errors).find(c.says), std::string::npos)
        << r.output << r.errors;
    // A failure writes nothing but its line; a run that contradicts the proof (status 1)
    // writes its figures, which show it, and then says so.
    if (c.status == 1) {
      EXPECT_NE(r.output.find("a contradiction of the proof"), std::string::npos) << r.output;
      EXPECT_EQ(std::count(r.errors.begin(), r.errors.end(), '\n'), 1) << r.errors;
    } else if (c.status != 0) {
      EXPECT_EQ(r.output, "");
      // One line, and the pointer to --help where the options are wrong.
      const std::string first = r.errors.substr(0, r.errors.find('\n') + 1);
      const std::string rest = r.errors.substr(first.size());
      EXPECT_TRUE(rest.empty() || rest == "Try 'elevator-traffic --help' for more information.\n")
          << r.errors;
    }
  }
}

// Outputs are written whole or not at all: a run that fails, or an output that fails,
// leaves every file named as it was and nothing beside them; an output may name neither
// a file read nor another output.
TEST(TrafficTest, AFailedRunLeavesTheFilesItNamesAsTheyWere) {
  const std::string bounds = std::string("--bounds=") + BOUNDS_FILE;
  const std::string failing = std::string("--rules=") + RULES_DIR "/idle_going_up_deleted.rules";
  const std::string own = process::own_folder();
  const std::string csv = own + "curves.csv";
  const std::string svg = own + "curves.svg";
  const std::string session = own + "run.session";
  const std::string rules = own + "mine.rules";
  for (const std::string& file : {csv, svg, session, rules})
    process::write_file(file, "earlier " + file + "\n");
  struct failed_case {
    const char* name;
    std::vector<std::string> arguments;
    process::run_options options;
    const char* says;
  };
  const failed_case cases[] = {
      {"the curves' files over the size limit",
       {bounds, "--rates=10", "--seeds=1", "--csv=" + csv, "--svg=" + svg},
       {.file_size_limit = 100},
       "cannot write "},
      {"the drawing over the size limit, the curves within it",
       {bounds, "--rates=10", "--seeds=1", "--csv=" + csv, "--svg=" + svg},
       {.file_size_limit = 1024},
       "curves.svg: File too large"},
      {"curves of a controller whose runs fail",
       {failing, bounds, "--rates=10", "--seeds=1", "--csv=" + csv, "--svg=" + svg},
       {},
       "the program failed: FAILED_CHECK_ERROR idle_going_up_deleted.rules: no row holds"},
      {"the session of a run that fails",
       {failing, bounds, "--session=" + session},
       {},
       "the program failed: FAILED_CHECK_ERROR idle_going_up_deleted.rules: no row holds"},
      {"the curves and their drawing in one file",
       {bounds, "--rates=10", "--csv=" + csv, "--svg=" + csv},
       {},
       "--csv and --svg name the same file: "},
      {"the curves over the rules read",
       {"--rules=" + rules, "--rates=10", "--csv=" + rules},
       {},
       "--csv names the file that --rules reads: "},
      {"the session over the bounds read",
       {"--bounds=" + session, "--session=" + session},
       {},
       "--session names the file that --bounds reads: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const process::run_result r = process::run_program(TRAFFIC_BINARY, c.arguments, "", c.options);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.signal_number, 0);
    EXPECT_NE(r.errors.find(c.says), std::string::npos) << r.errors;
    for (const std::string& file : {csv, svg, session, rules})
      EXPECT_EQ(process::read_file(file), "earlier " + file + "\n");
    std::size_t entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(own)) {
      EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path();
      ++entries;
    }
    EXPECT_EQ(entries, 4U);
  }
}

// Killed while the proof it asked for runs, the tool takes the proof with it.
// The program's own bounds are carried: no proof runs for them, and they are the proof's.
TEST(TrafficTest, TheProgramsBoundsAreCarried) {
  const process::run_result carried = process::run_program(
      TRAFFIC_BINARY, {"--passenger=1:0:3", "--passenger=2:5:0", "--json"}, "");
  const process::run_result given = process::run_program(
      TRAFFIC_BINARY,
      {"--passenger=1:0:3", "--passenger=2:5:0", "--json", std::string("--bounds=") + BOUNDS_FILE},
      "");
  EXPECT_EQ(carried.status, 0) << carried.errors;
  EXPECT_EQ(carried.output, given.output);
  const pid_t pid = process::start_quietly(TRAFFIC_BINARY, {"--passengers=1000000", "--rate=1000"});
  ASSERT_GE(pid, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_TRUE(process::running_children_of(pid).empty()) << "a proof was started";
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
}

// For other rules the proof runs beside the tool, and ends with it.
TEST(TrafficTest, TheProofItStartedEndsWithTheTool) {
  const pid_t pid = process::start_quietly(
      TRAFFIC_BINARY, {std::string("--rules=") + RULES_DIR "/no_reopening.rules"});
  ASSERT_GE(pid, 0);
  std::vector<pid_t> proof;
  for (int tries = 0; tries < 1000 && proof.empty(); ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    proof = process::running_children_of(pid);
  }
  ASSERT_EQ(proof.size(), 1U) << "elevator-verify was not started";
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  for (int tries = 0; tries < 50 && process::still_runs(proof.front()); ++tries)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(process::still_runs(proof.front()))
      << "elevator-verify still running 0.5 s after the tool was killed";
}

// Memory that runs out anywhere, here while the passengers are made before the run, is
// said in one line.
TEST(TrafficTest, MemoryThatRunsOutIsSaidInOneLine) {
  if (process::running_under_a_sanitizer)
    GTEST_SKIP() << "the sanitizers map more than any such limit";
  const process::run_options limited{.memory_limit = std::size_t{24} << 20U};
  const process::run_result r = process::run_program(
      TRAFFIC_BINARY,
      {std::string("--bounds=") + BOUNDS_FILE, "--passengers=1000000", "--rate=1000", "--json"}, "",
      limited);
  EXPECT_EQ(r.status, 2) << r.errors;
  EXPECT_EQ(r.errors, "elevator-traffic: out of memory\n");
  EXPECT_EQ(r.output, "");
}

}  // namespace
