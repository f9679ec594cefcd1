// elevator-traffic: plays passengers through the elevator program, a profile of them or
// some given by hand, and reports the figures of traffic analysis beside the waits the
// proof bounds.

#include <fcntl.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdint>
#include <limits>
#include <new>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "arguments.hpp"
#include "cli.hpp"
#include "console/console.hpp"
#include "control/controller_package.hpp"
#include "control/rule_table.hpp"
#include "curves.hpp"
#include "demand.hpp"
#include "load_or_fail.hpp"
#include "passengers.hpp"
#include "program_bounds.hpp"
#include "rules_file.hpp"
#include "series.hpp"
#include "statistics.hpp"
#include "waits_drawing.hpp"

namespace {

// The files read, elevator-verify --json (about 3 KB) and a day's demand, are 1 MiB at most.
constexpr std::size_t largest_input_file = 1U << 20U;

// elevator-verify --json --rules=FILE --jobs=N, from beside this program: the proof, also
// when it fails, whose bounds are then unproven.
std::string proven_table(const std::string& rules_path, int jobs) {
  std::array<char, 4096> self{};
  const ssize_t length = ::readlink("/proc/self/exe", self.data(), self.size() - 1);
  std::string verify = length > 0 ? std::string(self.data(), static_cast<std::size_t>(length))
                                  : std::string("elevator-traffic");
  verify = verify.substr(0, verify.rfind('/') + 1) + "elevator-verify";
  std::array<int, 2> ends{};
  if (::pipe2(ends.data(), O_CLOEXEC) != 0)
    cli::fail("cannot run " + verify + ": " + cli::reason(errno));
  std::string as_json = "--json";
  std::string rules = "--rules=" + rules_path;
  std::string with_jobs = "--jobs=" + std::to_string(std::max(jobs, 1));
  std::array<char*, 5> arguments{verify.data(), as_json.data(), rules.data(), with_jobs.data(),
                                 nullptr};
  const pid_t parent = ::getpid();
  const pid_t child = ::fork();
  if (child == 0) {
    // The proof ends with this tool, however this tool ends: killed, it leaves nothing
    // running.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) ::_exit(127);
    if (::dup2(ends[1], STDOUT_FILENO) < 0) ::_exit(127);
    ::execv(verify.c_str(), arguments.data());
    const int error_number = errno;
    ::_exit(error_number == ENOENT ? 127 : 126);
  }
  const int spawned = child < 0 ? errno : 0;
  ::close(ends[1]);
  if (spawned != 0) {
    ::close(ends[0]);
    cli::fail("cannot run " + verify + " for the proven bounds: " + cli::reason(spawned) +
              "; give them with --bounds=FILE");
  }
  std::string table;
  std::array<char, 65536> block{};
  for (ssize_t got = 0; (got = ::read(ends[0], block.data(), block.size())) != 0;) {
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) break;
    table.append(block.data(), static_cast<std::size_t>(got));
  }
  ::close(ends[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status) && (WEXITSTATUS(status) == 126 || WEXITSTATUS(status) == 127) &&
      table.empty())
    cli::fail("cannot run " + verify + " for the proven bounds; give them with --bounds=FILE");
  if (WIFEXITED(status) && WEXITSTATUS(status) == 1 && !table.empty()) return table;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    cli::fail(verify + " did not prove the bounds; give them with --bounds=FILE");
  return table;
}

// The worst of the landing buttons' bounds: unproven when one is, for ever when one can
// wait so.
std::int64_t worst_landing_bound(const traffic::bounds& proven) {
  std::int64_t worst = 0;
  for (const auto& [name, wait] : proven) {
    if (name.starts_with("floor")) continue;
    if (wait == traffic::unproven) return wait;
    worst = std::max(worst, wait);
  }
  return worst;
}

// An output opened before the time is spent, so that one that cannot be made is said
// first; it takes its place only when the tool finishes it.
cli::output open_or_fail(const std::string& path) {
  cli::output out;
  const int error = cli::open_output(path, out);
  if (error != 0) cli::fail("cannot write " + path + ": " + cli::reason(error));
  return out;
}

void finish_or_fail(cli::output& out, const std::string& path, int error = 0) {
  error = cli::finish_output(out, error);
  if (error != 0) cli::fail("cannot write " + path + ": " + cli::reason(error));
}

void write_or_fail(cli::output& out, const std::string& path, std::string_view bytes) {
  finish_or_fail(out, path, cli::write_all(out.descriptor, bytes));
}

// The one run's passengers, and the profile they are said to be of.
traffic::plan plan_of(traffic::arguments& a) {
  traffic::plan plan;
  if (a.demand_path) {
    try {
      a.asked.periods = traffic::read_demand(
          *a.demand_path, cli::read_file(*a.demand_path, largest_input_file, "1 MiB"));
    } catch (const traffic::demand_error& failure) {
      cli::fail(failure.message);
    }
    plan.passengers = traffic::arrivals_over(a.asked.periods, a.seed);
    a.asked.profile = "demand of " + *a.demand_path;
  } else if (a.by_hand_passengers.empty()) {
    plan.passengers = traffic::arrivals(a.profile.value_or(traffic::profile::up_peak), a.rate,
                                        a.passengers, a.cycles, a.seed, a.curves.split);
    a.asked.profile = a.profile_name;
    a.asked.rate = a.rate;
  } else {
    std::stable_sort(a.by_hand_passengers.begin(), a.by_hand_passengers.end(),
                     [](const auto& x, const auto& y) { return x.arrival < y.arrival; });
    plan.passengers = a.by_hand_passengers;
    a.asked.profile = "by hand";
  }
  plan.cycle_limit = a.cycles;
  plan.warm_up = a.asked.warm_up;
  plan.capacity = a.asked.capacity;
  plan.keep_session = a.session_path.has_value();

  return plan;
}

// The same passengers, seed by seed, through two controllers; each one's bounds are the
// program's own when its rows are.
int compare_controllers(const traffic::arguments& a) {
  traffic::curve_plan curves = a.curves;
  curves.kind = a.profile.value_or(traffic::profile::up_peak);
  if (!a.with_rates) {
    curves.rates = {a.rate};
    curves.rate_texts = {a.rate_text};
  }
  curves.first_seed = a.seed;
  curves.passengers = a.cycles > 0 ? 0 : a.passengers;
  curves.cycles = a.cycles;
  curves.asked = a.asked;
  std::array<traffic::compared, 2> both;
  std::array<rules_file::table, 2> tables;
  const std::array<std::string, 2> paths = {*a.rules_path, *a.compared_path};
  for (std::size_t at = 0; at < 2; ++at) {
    tables.at(at) = rules_file::load_or_fail(paths.at(at));
    both.at(at).name = paths.at(at);
    const bool own = rules_file::same_rows(tables.at(at).rows, rule_table::program_rows);
    try {
      const std::string proof =
          own ? std::string(traffic::program_bounds) : proven_table(paths.at(at), curves.jobs);
      const traffic::bounds proven = traffic::read_bounds(proof);
      both.at(at).unproven = traffic::unproven_reason(proof);
      both.at(at).proven_bound = worst_landing_bound(proven);
    } catch (const std::invalid_argument& missing) {
      cli::fail("elevator-verify's output is not elevator-verify --json output: " +
                std::string(missing.what()));
    }
  }
  cli::output csv;
  cli::output svg;
  if (a.csv_path) csv = open_or_fail(*a.csv_path);
  if (a.svg_path) svg = open_or_fail(*a.svg_path);
  for (std::size_t at = 0; at < 2; ++at) {
    controller_package::follow(tables.at(at).rows, paths.at(at), tables.at(at).flags);
    try {
      both.at(at).runs = traffic::run_curves(curves);
    } catch (const std::runtime_error& failure) {
      cli::fail(std::string("the runs cannot be made: ") + failure.what());
    }
  }
  // Both files written before either takes its place.
  const int csv_error =
      a.csv_path ? cli::write_all(csv.descriptor, traffic::comparison_csv(curves, both[0], both[1]))
                 : 0;
  if (csv_error != 0) finish_or_fail(csv, *a.csv_path, csv_error);
  const int svg_error =
      a.svg_path ? cli::write_all(svg.descriptor, traffic::comparison_svg(curves, both[0], both[1]))
                 : 0;
  if (svg_error != 0) finish_or_fail(svg, *a.svg_path, svg_error);
  if (a.csv_path) finish_or_fail(csv, *a.csv_path);
  if (a.svg_path) finish_or_fail(svg, *a.svg_path);
  cli::write_output(traffic::comparison_tables(curves, both[0], both[1]));
  return 0;
}

// The proven bounds the waits stand beside: given, proven for the rules followed, or the
// program's own; why they are unproven goes to the figures asked.
traffic::bounds bounds_of(traffic::arguments& a) {
  traffic::bounds bounds;
  try {
    // The proof runs only for rules other than the program's, whose bounds are carried.
    std::string proven;
    if (a.bounds_path)
      proven = cli::read_file(*a.bounds_path, largest_input_file, "1 MiB");
    else if (a.rules_path)
      proven = proven_table(*a.rules_path, a.curves.jobs);
    else
      proven = traffic::program_bounds;
    bounds = traffic::read_bounds(proven);
    a.asked.unproven = traffic::unproven_reason(proven);
  } catch (const std::invalid_argument& missing) {
    cli::fail((a.bounds_path ? *a.bounds_path : std::string("elevator-verify's output")) +
              " is not elevator-verify --json output: " + missing.what());
  }
  return bounds;
}

// Curves over the rates, with their table, CSV and drawing.
int draw_curves(traffic::arguments& a, const traffic::bounds& bounds) {
  a.curves.kind = a.profile.value_or(traffic::profile::up_peak);
  a.curves.first_seed = a.seed;
  a.curves.passengers = a.cycles > 0 ? 0 : a.passengers;
  a.curves.cycles = a.cycles;
  a.curves.asked = a.asked;
  if (a.rules_path) a.curves.rules = *a.rules_path;
  cli::output csv;
  cli::output svg;
  if (a.csv_path) csv = open_or_fail(*a.csv_path);
  if (a.svg_path) svg = open_or_fail(*a.svg_path);
  std::vector<traffic::curve_run> runs;
  try {
    runs = traffic::run_curves(a.curves);
  } catch (const std::runtime_error& failure) {
    cli::fail(std::string("the runs cannot be made: ") + failure.what());
  }
  const std::int64_t worst = worst_landing_bound(bounds);
  // Both written before either takes its place: a failure leaves the two as they were.
  const int csv_error =
      a.csv_path ? cli::write_all(csv.descriptor, traffic::curves_csv(a.curves, runs)) : 0;
  if (csv_error != 0) finish_or_fail(csv, *a.csv_path, csv_error);
  const int svg_error =
      a.svg_path ? cli::write_all(svg.descriptor, traffic::curves_svg(a.curves, runs, worst)) : 0;
  if (svg_error != 0) finish_or_fail(svg, *a.svg_path, svg_error);
  if (a.csv_path) finish_or_fail(csv, *a.csv_path);
  if (a.svg_path) finish_or_fail(svg, *a.svg_path);
  cli::write_output(traffic::curves_table(a.curves, runs));
  return 0;
}

// What made the one run, for its drawing: "rate 10, seed 1", the demand file, or
// passengers given by hand.
std::string made_of(const traffic::arguments& a) {
  if (a.demand_path) return "the demand of " + *a.demand_path + ", seed " + std::to_string(a.seed);
  if (!a.by_hand_passengers.empty())
    return std::to_string(a.by_hand_passengers.size()) + " passengers given by hand";
  return "rate " + a.rate_text +
         (a.asked.rate_percent > 0 ? " of " + std::to_string(a.asked.population) : "") + ", seed " +
         std::to_string(a.seed);
}

// The one run, its session, its output and its figures.
int run_once(const traffic::arguments& a, traffic::plan plan, const traffic::bounds& bounds) {
  cli::output run_file;
  cli::output session_file;
  if (a.run_path) {
    run_file = open_or_fail(*a.run_path);
    plan.run_descriptor = run_file.descriptor;
  }
  if (a.session_path) session_file = open_or_fail(*a.session_path);
  cli::output svg_file;
  if (a.svg_path) svg_file = open_or_fail(*a.svg_path);
  cli::output series_file;
  if (a.series_path) series_file = open_or_fail(*a.series_path);
  cli::output series_svg_file;
  if (a.series_svg_path) series_svg_file = open_or_fail(*a.series_svg_path);
  traffic::outcome outcome;
  try {
    outcome = traffic::run(plan);
  } catch (const console::error& failure) {
    cli::fail(traffic::failure_text(failure));
  } catch (const std::logic_error& lost) {
    cli::fail(std::string("lost the program's place: ") + lost.what());
  }
  if (a.run_path) finish_or_fail(run_file, *a.run_path, outcome.run_error);
  if (a.session_path) write_or_fail(session_file, *a.session_path, outcome.session);
  if (a.svg_path)
    write_or_fail(svg_file, *a.svg_path,
                  traffic::waits_svg(outcome, a.asked, a.rules_path.value_or(""), made_of(a)));
  if (a.series_path || a.series_svg_path) {
    const std::vector<traffic::series_row> rows = traffic::series_of(outcome, a.asked);
    if (a.series_path) write_or_fail(series_file, *a.series_path, traffic::series_csv(rows));
    if (a.series_svg_path)
      write_or_fail(series_svg_file, *a.series_svg_path,
                    traffic::series_svg(rows, a.asked, a.rules_path.value_or(""), made_of(a)));
  }
  cli::write_output(a.as_json ? traffic::json(outcome, bounds, a.asked)
                              : traffic::table(outcome, bounds, a.asked));
  // A wait over its button's bound with no press that broke the restriction meanwhile
  // is what the proof says cannot be: the figures are out, and the run is an error.
  for (const auto& [q, broke] : traffic::over_bounds(outcome, bounds, a.asked)) {
    if (broke == nullptr)
      cli::fail(traffic::name_of(*q) + " pressed in cycle " + std::to_string(q->cycle) +
                    " waited " + std::to_string(traffic::wait_of(*q)) +
                    " cycles, over its button's proven bound of " +
                    std::to_string(bounds.at(traffic::name_of(*q))) +
                    ", and no press broke the restriction: the run contradicts the proof",
                1);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) try {
  cli::start("elevator-traffic");
  traffic::arguments a = traffic::arguments_of(argc, argv);
  const traffic::plan plan = plan_of(a);
  if (a.compared_path) return compare_controllers(a);
  // The rules read must outlive the run.
  rules_file::table rules_read;
  if (a.rules_path) {
    rules_read = rules_file::load_or_fail(*a.rules_path);
    controller_package::follow(rules_read.rows, *a.rules_path, rules_read.flags);
  }
  const traffic::bounds bounds = bounds_of(a);
  if (a.with_rates) return draw_curves(a, bounds);
  return run_once(a, plan, bounds);
} catch (const std::bad_alloc&) {
  // Wherever memory ran out: while building the passengers, the run or the report.
  cli::out_of_memory();
}
