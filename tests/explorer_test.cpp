// The explorer must find what is wrong: it runs here on controllers broken on purpose.

#include "explorer.hpp"
#include "report.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "chains.hpp"
#include "console/console.hpp"
#include "control/controller_package.hpp"
#include "control/rule_terms.hpp"
#include "cycle.hpp"
#include "model/elevator.hpp"
#include "process.hpp"
#include "rules_file.hpp"
#include "state.hpp"

namespace {

using door_package::door_type;
using motor_package::motor_type;

// Starts winding while the door closes and is still half open.
void starts_with_the_door_half_open() {
  if (elevator::motor == motor_type::STOPPED && elevator::door == door_type::HALF &&
      controller_package::door_closing && elevator::floor_buttons_array.at(3)) {
    elevator::motorwinds();
    console::put_line("=Controller= Motor starts winding");
    return;
  }
  controller_package::controller();
}

// Opens the door at a floor below the bottom, which fails the floor button's index check.
// The bottom is reached in the first rounds of the search, so that the finding is quick.
void opens_below_the_bottom() {
  if (elevator::floor == 0 && elevator::door == door_type::CLOSED) {
    elevator::movesdown();
    elevator::doorclosed2half_down();
    return;
  }
  controller_package::controller();
}

// Explores to the first violation; the explorer's console writes the announcements nowhere.
// The controllers broken here read buttons that no term reads, so every state is run.
verify::report explore_to_first_violation(verify::controller_step step) {
  return verify::explore(
      step,
      {.compute_wait = false, .stop_at_first_violation = true, .jobs = 8, .every_state = true});
}

// Standard output of the real program on the input.
std::string run_program(const std::string& input) {
  return process::run_elevator(input).output;
}

// The second line of the last status report the output holds.
std::string last_status_line(const std::string& output) {
  const std::size_t title = output.rfind("** System status **\n");
  if (title == std::string::npos) return "";
  const std::size_t start = title + 20;
  return output.substr(start, output.find('\n', start) - start);
}

TEST(ExplorerTest, FindsAMotorStartedWithTheDoorHalfOpenAndShowsTheWayThere) {
  const verify::report result = explore_to_first_violation(starts_with_the_door_half_open);
  ASSERT_EQ(result.violations.size(), 1U);
  const verify::violation& found = result.violations.front();
  EXPECT_EQ(found.what.rfind("the invariants do not hold after the controller step", 0), 0U)
      << found.what;
  const verify::state where = verify::state_of(found.state);
  EXPECT_EQ(where.door, door_type::HALF);
  EXPECT_TRUE(where.door_closing);

  // The counter-example drives the real program into the state; there its own controller
  // closes the door instead.
  const std::string& session = found.session;
  const std::string output = run_program(session);
  EXPECT_EQ(last_status_line(output),
            "Floor ->  " + std::to_string(where.floor) + ", Motor -> STOPPED, Direction -> " +
                std::string(console::image(where.direction)) + ", Door -> HALF")
      << session;
  // The first run ended with the prompt that met the end of input, and its line feed.
  const std::string after = run_program(session + "e\nn\n");
  EXPECT_EQ(after.substr(output.size() - 1, 45), "=Controller= Door closes from Half to Closed\n");
}

TEST(ExplorerTest, ReportsAFailedCheckAsAFinding) {
  const verify::report result = explore_to_first_violation(opens_below_the_bottom);
  ASSERT_EQ(result.violations.size(), 1U);
  EXPECT_EQ(result.violations.front().what.rfind(
                "a run-time check failed: FAILED_CHECK_ERROR : elevator.cpp:", 0),
            0U)
      << result.violations.front().what;
  EXPECT_TRUE(result.violations.front().what.ends_with(" index check failed"));
  EXPECT_EQ(verify::state_of(result.violations.front().state).floor, 0);
}

TEST(ExplorerTest, StatesAreNumberedDenselyAndBack) {
  for (const std::uint32_t number : {0U, 1U, 12345U, verify::state_numbers() - 1}) {
    EXPECT_EQ(verify::number_of(verify::state_of({number})).value, number);
  }
  const verify::state initial;
  const verify::state back = verify::state_of(verify::number_of(initial));
  EXPECT_EQ(verify::describe(back), verify::describe(initial));
  EXPECT_EQ(verify::describe(back), "floor 0, UP, STOPPED, OPEN, not closing, pressed: none");
}

// A rules file's flags are part of the state: each doubles the numbers, and comes back.
TEST(ExplorerTest, TheFlagsOfARulesFileAreNumberedWithTheState) {
  const rules_file::table rules =
      rules_file::read("mine.rules", "flag express\nflag full\nr: -> nothing, set full\n");
  controller_package::follow(rules.rows, "mine.rules", rules.flags);
  EXPECT_EQ(verify::control_parts(), 4 * verify::parts_without_flags);
  verify::state s;
  s.floor = 6;
  s.flags = 0b10;
  s.buttons = 5;
  const verify::state back = verify::state_of(verify::number_of(s));
  EXPECT_EQ(back.flags, 0b10);
  EXPECT_EQ(back.floor, 6);
  EXPECT_EQ(verify::number_of(s).floor(), 6);
  EXPECT_EQ(verify::describe(back),
            "floor 6, UP, STOPPED, OPEN, not closing, not express, full, pressed: floor 0 floor 2");
  EXPECT_EQ(verify::number_of(verify::state_of({verify::state_numbers() - 1})).value,
            verify::state_numbers() - 1);
  controller_package::follow(rule_table::program_rows);
  EXPECT_EQ(verify::control_parts(), verify::parts_without_flags);
}

// At rest nothing is pending and a cycle changes nothing: a controller that takes an idle
// cabin home is at rest only there, and every other idle state moves on.
TEST(ExplorerTest, AParkingControllerIsAtRestOnlyAtHome) {
  const rules_file::table rules = rules_file::load(RULES_DIR "/park_at_floor_0.rules");
  controller_package::follow(rules.rows, "park_at_floor_0.rules", rules.flags);
  int at_rest = 0;
  for (std::uint32_t part = 0; part < verify::control_parts(); ++part) {
    const verify::state s = verify::state_of(verify::state_number::of(part, 0));
    if (!elevator::invariants(s.floor, s.direction, s.motor, s.door, {}, {}, {})) continue;
    verify::state after;
    verify::cycle_failure failed;
    controller_package::rule chosen{};
    ASSERT_TRUE(verify::run_cycle(controller_package::controller, s, after, failed, chosen))
        << verify::describe(s) << ": " << failed.what;
    if (verify::number_of(after) != verify::number_of(s)) continue;
    ++at_rest;
    EXPECT_EQ(s.floor, 0) << verify::describe(s);
  }
  // Door closed, stopped, either direction, the door's way either way.
  EXPECT_EQ(at_rest, 4);
  controller_package::follow(rule_table::program_rows);
}

// States of a control part that one region holds read alike: the terms see the same, and
// the buttons of the floor that a door opening may clear are the same.
TEST(ExplorerTest, ARegionHoldsStatesTheTermsCannotTellApart) {
  std::vector<rule_table::reading> seen(verify::regions);
  for (std::int32_t floor = 0; floor < verify::floors; ++floor) {
    std::vector<bool> known(verify::regions);
    verify::state s;
    s.floor = floor;
    for (std::uint32_t buttons = 0; buttons < verify::part_size; ++buttons) {
      s.buttons = buttons;
      const std::uint32_t region = verify::region_of(verify::number_of(s));
      ASSERT_LT(region, verify::regions);
      const rule_table::reading read = rule_table::reading_of(verify::unpacked(s));
      if (!known[region]) {
        known[region] = true;
        seen[region] = read;
        continue;
      }
      const rule_table::reading& first = seen[region];
      ASSERT_TRUE(read.floor_button_here == first.floor_button_here &&
                  read.up_button_here == first.up_button_here &&
                  read.down_button_here == first.down_button_here &&
                  read.nearest_above == first.nearest_above &&
                  read.nearest_below == first.nearest_below)
          << verify::describe(s) << " reads apart from another state of region " << region;
    }
  }
}

// Everything an exploration says, sessions included.
std::string everything_of(const verify::report& r) {
  std::string all = verify::json(r);
  for (const verify::rule_service& rule : r.rules)
    all += rule.witness;
  for (const verify::watch_service& watched : r.watched)
    all += watched.witness;
  for (const verify::violation& v : r.violations)
    all += v.what + v.session;
  for (const verify::rest_floor& at : r.rest_at)
    all += at.session;
  return all + r.rest_witness;
}

// Taken a region at a time or state by state, the cycles find the same states, rules and
// violations with their sessions: here a first row that fires a door's event from the
// wrong state wherever the nearest call is above. (The program's rules and every file of
// the fixtures are compared whole, waits included, by tests/engines_test.sh.)
TEST(ExplorerTest, BothEnginesFindTheSame) {
  const rules_file::table rules = rules_file::read(
      "closes_too_soon.rules", "closes_too_soon: door_open, nearer_above -> doorhalf2closed\n" +
                                   rules_file::print(rule_table::program_rows, {}));
  controller_package::follow(rules.rows, "closes_too_soon.rules", rules.flags);
  verify::options how{.compute_wait = false, .stop_at_first_violation = true, .jobs = 8};
  const verify::report by_regions = verify::explore(controller_package::controller, how);
  how.every_state = true;
  const verify::report by_states = verify::explore(controller_package::controller, how);
  EXPECT_GT(by_regions.violation_count, 1U);
  EXPECT_EQ(everything_of(by_regions), everything_of(by_states));
  controller_package::follow(rule_table::program_rows);
}

// Buttons whose waits without presses are worked out side by side wait as when they are
// worked out one after the other.
TEST(ExplorerTest, ButtonsWorkedAtOnceWaitAsOneAtATime) {
  verify::options how{.jobs = 12, .waits_asked = 1U << 0U | 1U << 3U | 1U << 9U | 1U << 18U};
  ASSERT_EQ(verify::buttons_at_once(how.jobs), 3);
  const verify::report at_once = verify::explore(controller_package::controller, how);
  how.jobs = 3;
  ASSERT_EQ(verify::buttons_at_once(how.jobs), 1);
  const verify::report one_at_a_time = verify::explore(controller_package::controller, how);
  EXPECT_EQ(everything_of(at_once), everything_of(one_at_a_time));
  for (int bit = 0; bit < verify::button_count; ++bit) {
    const verify::button_service& mine = at_once.buttons.at(static_cast<std::size_t>(bit));
    const bool asked = (how.waits_asked >> static_cast<unsigned>(bit) & 1U) != 0;
    EXPECT_EQ(mine.without_presses > 0, asked) << verify::button_name(bit);
    EXPECT_EQ(mine.without_presses,
              one_at_a_time.buttons.at(static_cast<std::size_t>(bit)).without_presses);
    EXPECT_EQ(mine.witness, one_at_a_time.buttons.at(static_cast<std::size_t>(bit)).witness);
  }
}

// The tool through its real binary, where it ends before or without exploring.
TEST(ExplorerTest, TheToolRejectsWhatItDoesNotKnowAndSaysWhenMemoryRunsOut) {
  const std::string try_help = "Try 'elevator-verify --help' for more information.\n";
  const std::string a_file = process::own_folder() + "a_file";
  process::write_file(a_file, "not a folder\n");
  struct tool_case {
    const char* name;
    std::vector<std::string> arguments;
    process::run_options options;
    std::string output;  // what standard output must begin with
    std::string errors;  // what standard error must begin with
    int status;
  };
  const tool_case cases[] = {
      {"--help", {"--help"}, {}, "Usage: elevator-verify [OPTION]...\n", "", 0},
      {"--version", {"--version"}, {}, "elevator-verify (elevator) ", "", 0},
      {"an unknown option",
       {"--bogus"},
       {},
       "",
       "elevator-verify: unrecognized option '--bogus'\n" + try_help,
       2},
      {"an operand", {"states"}, {}, "", "elevator-verify: extra operand 'states'\n" + try_help, 2},
      {"an unknown engine",
       {"--engine=sets"},
       {},
       "",
       "elevator-verify: invalid engine 'sets': expected regions or explicit\n" + try_help,
       2},
      {"requirements and no rules file",
       {"--require=exercise.req"},
       {},
       "",
       "elevator-verify: --require needs --rules or a rules file\n" + try_help,
       2},
      {"--help to a full device",
       {"--help"},
       {.output = process::output_kind::dev_full},
       "",
       "elevator-verify: cannot write standard output: No space left on device\n",
       2},
      {"no jobs",
       {"--jobs=0"},
       {},
       "",
       "elevator-verify: invalid number of jobs '0': expected 1 to 256\n" + try_help,
       2},
      {"a file as the witnesses' folder",
       {"--witness-dir", a_file},
       {},
       "",
       "elevator-verify: cannot write in " + a_file + ": Not a directory\n",
       2},
      {"a folder that cannot be made",
       {"--witness-dir=" + a_file + "/witnesses"},
       {},
       "",
       "elevator-verify: cannot make " + a_file + "/witnesses: Not a directory\n",
       2},
      {"threads that cannot start",
       {"--quiet", "--jobs=64"},
       {.memory_limit = std::size_t{700} << 20U},
       "",
       "elevator-verify: out of memory (with --jobs=64 it needs at most 316 MiB of memory and 820 "
       "MiB of address space)\n",
       2},
      {"too little memory",
       {"--quiet", "--jobs=2"},
       {.memory_limit = std::size_t{200} << 20U},
       "",
       "elevator-verify: out of memory (with --jobs=2 it needs at most 316 MiB of memory and ",
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.options.memory_limit > 0 && process::running_under_a_sanitizer) continue;
    const process::run_result result =
        process::run_program(VERIFY_BINARY, c.arguments, "", c.options);
    EXPECT_EQ(result.signal_number, 0);
    EXPECT_EQ(result.status, c.status);
    EXPECT_TRUE(result.errors.starts_with(c.errors)) << result.errors;
    EXPECT_TRUE(result.output.starts_with(c.output)) << result.output;
  }
}

// Killed, the tool takes its workers with it at once, not when they next look.
TEST(ExplorerTest, WorkersEndWithTheirParent) {
  const pid_t pid = process::start_quietly(VERIFY_BINARY, {"--quiet", "--jobs=4"});
  ASSERT_GE(pid, 0);
  // Wait for a round that keeps all four busy, well into the reaching: a second after it
  // starts, and at most three, as a busy moment of all four at once may not be caught.
  std::vector<pid_t> workers;
  const auto busy = [&] {
    return std::all_of(workers.begin(), workers.end(), [](pid_t worker) {
      const std::string stat = process::read_file("/proc/" + std::to_string(worker) + "/stat");
      const std::size_t close = stat.rfind(')');
      return close != std::string::npos && stat[close + 2] == 'R';
    });
  };
  const auto start = std::chrono::steady_clock::now();
  for (int tries = 0; tries < 3000; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (workers.size() < 4) workers = process::running_children_of(pid);
    const auto running_for = std::chrono::steady_clock::now() - start;
    if (workers.size() == 4 && running_for > std::chrono::seconds(1) &&
        (busy() || running_for > std::chrono::seconds(3)))
      break;
  }
  ASSERT_EQ(workers.size(), 4U);
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // Orphans are adopted by another process; look for the four by their numbers.
  const auto still_running = [&] {
    int running = 0;
    for (const pid_t worker : workers) {
      const std::string stat = process::read_file("/proc/" + std::to_string(worker) + "/stat");
      const std::size_t close = stat.rfind(')');
      if (close != std::string::npos && stat[close + 2] != 'Z' && stat[close + 2] != 'X') ++running;
    }
    return running;
  };
  for (int tries = 0; tries < 20 && still_running() > 0; ++tries)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(still_running(), 0) << "workers still running 0.2 s after their parent died";
}

}  // namespace

namespace {

// The report as text, as a table and as JSON, from figures set by hand.
TEST(ExplorerTest, ReportsTheServiceAsATableAndAsJson) {
  verify::report r;
  r.states = 12;
  r.transitions = 34;
  r.rest_computed = true;
  r.worst_rest = 5;
  r.worst_wait = 9;
  r.wait_computed = true;
  for (int bit = 0; bit < verify::button_count; ++bit) {
    r.buttons[static_cast<std::size_t>(bit)].without_presses = bit;
    r.buttons[static_cast<std::size_t>(bit)].worst_wait = bit + 1;
  }
  EXPECT_EQ(verify::summary(r),
            "reachable states: 12, transitions: 34, worst case to rest: 5 cycles, worst wait for "
            "a request: 9 cycles, all checks hold");
  const std::string table = verify::service_table(r);
  EXPECT_TRUE(
      table.starts_with("button   without presses   worst wait\n"
                        "floor 0                0            1\n"))
      << table;
  EXPECT_TRUE(
      table.ends_with("up 5                  12           13\n"
                      "down 1                13           14\n"
                      "down 2                14           15\n"
                      "down 3                15           16\n"
                      "down 4                16           17\n"
                      "down 5                17           18\n"
                      "down 6                18           19\n"))
      << table;
  const std::string json = verify::json(r);
  EXPECT_TRUE(
      json.starts_with("{\"reachable_states\": 12, \"transitions\": 34, "
                       "\"worst_case_to_rest\": 5, \"worst_wait\": 9, "
                       "\"all_checks_hold\": true, \"buttons\": [{\"button\": \"floor "
                       "0\", \"without_presses\": 0, \"worst_wait\": 1}, "))
      << json;
  EXPECT_NE(json.find("{\"button\": \"down 6\", \"without_presses\": 18, \"worst_wait\": "
                      "19}], \"rules\": null, "),
            std::string::npos)
      << json;
  // Each check with its verdict, in the order the proof makes them.
  std::string held;
  for (const verify::check& c : verify::checks)
    held += std::string(held.empty() ? "" : ", ") + "{\"check\": \"" + std::string(c.name) +
            "\", \"verdict\": \"held\"}";
  EXPECT_TRUE(
      json.ends_with("\"checks\": [" + held + "], \"violations\": [], \"violation_count\": 0}\n"))
      << json;

  // The rules in the table's order: the states in which each fires and its shortest
  // session, or that it never fires.
  r.rules_computed = true;
  r.rules.resize(rule_table::program_rows.size());
  r.rules[0] = {1234, 3, ""};
  r.rules[rule_table::place_of(rule_table::program_rows, "start_closing")] = {14680064, 1, ""};
  const std::string rules = verify::rule_table(r);
  EXPECT_TRUE(
      rules.starts_with("rule                         states   shortest session\n"
                        "open_going_up                  1234           3 cycles\n"
                        "start_winding             never fires\n"))
      << rules;
  EXPECT_NE(rules.find("\nstart_closing              14680064            1 cycle\n"),
            std::string::npos)
      << rules;
  EXPECT_TRUE(rules.ends_with("keep_unwinding            never fires\n")) << rules;
  const std::string with_rules = verify::json(r);
  EXPECT_NE(with_rules.find("\"rules\": [{\"rule\": \"open_going_up\", \"states\": 1234, "
                            "\"shortest_session_cycles\": 3}, {\"rule\": \"start_winding\", "
                            "\"states\": 0, \"shortest_session_cycles\": null}, "),
            std::string::npos)
      << with_rules;
  EXPECT_NE(with_rules.find("{\"rule\": \"keep_unwinding\", \"states\": 0, "
                            "\"shortest_session_cycles\": null}], \"checks\": "),
            std::string::npos)
      << with_rules;
  r.rules_computed = false;

  // A button that can wait for ever has no figure: the text says so, and the JSON says it
  // without a number.
  r.violation_count = 1;
  r.wait_unbounded = true;
  r.worst_wait = 250;
  auto& starved = r.buttons[static_cast<std::size_t>(verify::button_count - 1)];
  starved.worst_wait = 250;
  starved.unbounded = true;
  EXPECT_TRUE(verify::summary(r).ends_with("worst wait for a request: for ever, 1 violation"))
      << verify::summary(r);
  EXPECT_TRUE(verify::service_table(r).ends_with("down 6                18     for ever\n"));
  const std::string unbounded = verify::json(r);
  EXPECT_NE(unbounded.find("\"worst_wait\": null, \"unbounded\": true, \"all_checks_hold\""),
            std::string::npos)
      << unbounded;
  EXPECT_NE(unbounded.find("{\"button\": \"down 6\", \"without_presses\": 18, \"worst_wait\": "
                           "null, \"unbounded\": true}"),
            std::string::npos)
      << unbounded;
  EXPECT_EQ(unbounded.find("250"), std::string::npos) << unbounded;
  r.wait_unbounded = false;
  starved = {};

  r.violation_count = 2;
  EXPECT_TRUE(verify::summary(r).ends_with(", 2 violations"));
  EXPECT_NE(verify::json(r).find("\"all_checks_hold\": false"), std::string::npos);

  // After a violation the figures that were not worked out are not shown as figures, and
  // the checks after the failed one are not checked.
  r.violation_count = 1;
  r.rest_computed = false;
  r.wait_computed = false;
  r.violations = {{verify::check_kind::invariants,
                   "the invariants do not hold after the controller step: floor 0, UP, "
                   "WINDING, HALF, closing, pressed: floor 1",
                   verify::number_of(verify::state{}), ""}};
  const std::string failed = verify::json(r, "week 3/\"mine\"");
  EXPECT_NE(failed.find("{\"check\": \"the invariants hold at the start of every cycle\", "
                        "\"verdict\": \"failed\"}, {\"check\": \"no run-time check fails\", "
                        "\"verdict\": \"held\"}"),
            std::string::npos)
      << failed;
  EXPECT_NE(failed.find("{\"check\": \"every request is served\", \"verdict\": \"not checked\"}]"),
            std::string::npos)
      << failed;
  EXPECT_TRUE(failed.ends_with(
      "\"violations\": [{\"check\": \"the invariants hold at the start of every cycle\", "
      "\"what\": \"the invariants do not hold after the controller step: floor 0, UP, WINDING, "
      "HALF, closing, pressed: floor 1\", \"state\": \"floor 0, UP, STOPPED, OPEN, not closing, "
      "pressed: none\", \"session\": \"week 3/\\\"mine\\\"/violation-1.session\"}], "
      "\"violation_count\": 1}\n"))
      << failed;
  EXPECT_EQ(verify::summary(r),
            "reachable states: 12, transitions: 34, worst case to rest: not computed, worst wait "
            "for a request: not computed, 1 violation");
  const std::string partial = verify::json(r);
  EXPECT_NE(partial.find("\"worst_case_to_rest\": null, \"worst_wait\": null"), std::string::npos)
      << partial;
  EXPECT_NE(
      partial.find("{\"button\": \"down 6\", \"without_presses\": null, \"worst_wait\": null}"),
      std::string::npos)
      << partial;
}

// The button layout comes from the button types: 7 floor, 6 up and 6 down buttons.
TEST(ExplorerTest, ButtonsAreNamedAndPlacedAfterTheirTypes) {
  EXPECT_EQ(verify::button_count, 19);
  EXPECT_EQ(verify::button_name(0), "floor 0");
  EXPECT_EQ(verify::button_name(6), "floor 6");
  EXPECT_EQ(verify::button_name(7), "up 0");
  EXPECT_EQ(verify::button_name(12), "up 5");
  EXPECT_EQ(verify::button_name(13), "down 1");
  EXPECT_EQ(verify::button_name(18), "down 6");
  EXPECT_EQ(verify::button_bit(verify::button_kind::down, 1), 1U << 13U);
  EXPECT_EQ(verify::button_bit(verify::button_kind::down, 0), 0U);
  EXPECT_EQ(verify::button_bit(verify::button_kind::up, 6), 0U);
}

}  // namespace
