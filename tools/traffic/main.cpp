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

#include "cli.hpp"
#include "console/console.hpp"
#include "control/controller_package.hpp"
#include "control/rule_table.hpp"
#include "curves.hpp"
#include "load_or_fail.hpp"
#include "passengers.hpp"
#include "program_bounds.hpp"
#include "rules_file.hpp"
#include "statistics.hpp"

namespace {

constexpr std::string_view help =
    "Usage: elevator-traffic [OPTION]...\n"
    "Play passengers through the elevator program and report how long they waited and\n"
    "travelled, beside the worst waits that elevator-verify proves.\n"
    "\n"
    "A passenger arrives in a cycle at a floor. If the status shown before that cycle's\n"
    "panel has the cabin there with its door open, going their way (either way at floors\n"
    "0 and 6), they board at once; otherwise they press their landing button, unless it\n"
    "is lit, and board at the end of the first cycle that shows the way open. They press\n"
    "their floor button in the next panel, unless it is lit, and alight at the end of the\n"
    "first later cycle that shows the cabin at their floor with its door open. The cabin\n"
    "holds everyone: the program models no capacity.\n"
    "\n"
    "      --profile=NAME      up-peak (from floor 0 to 1-6), down-peak (from 1-6 to 0),\n"
    "                          interfloor (any two floors) or mixed (half to or from\n"
    "                          floor 0, half between 1-6); default up-peak\n"
    "      --rate=R            passengers per 100 cycles, Poisson arrivals; default 10\n"
    "      --passengers=N      N passengers arrive; then the run goes on until all have\n"
    "                          alighted (default 100)\n"
    "      --cycles=N          passengers arrive for N cycles, and the run ends there;\n"
    "                          who has not alighted is not served\n"
    "      --seed=S            the arrivals' seed; the same arguments give the same run\n"
    "      --passenger=C:F:T   a passenger arriving in cycle C at floor F going to floor\n"
    "                          T, in place of a profile; repeatable\n"
    "      --over=N[,N]...     the shares of waits over N cycles (default 30)\n"
    "      --warm-up=N         the arrivals, presses and queues of the first N cycles\n"
    "                          are not counted (default 0)\n"
    "      --cycle-seconds=S   a cycle lasts S seconds (0.01 to 300): the table's times\n"
    "                          are in seconds, with the handling capacity and the worst\n"
    "                          five minutes of arrivals\n"
    "      --population=N      the building's population, for the handling capacity's\n"
    "                          share of it; needs --cycle-seconds\n"
    "      --rules=FILE        the passengers ride the controller of the rules file\n"
    "                          FILE (see elevator-rules(5)), as elevator-variant FILE\n"
    "                          runs it, and the bounds are that controller's\n"
    "      --bounds=FILE       the proven worst waits, from elevator-verify --json;\n"
    "                          without it, those of the program's own rules, which\n"
    "                          this tool carries, and with --rules FILE those that\n"
    "                          elevator-verify beside this program proves for FILE\n"
    "                          (with --jobs); rules whose proof fails ride all the\n"
    "                          same, and the bounds say why they have none\n"
    "      --json              print one JSON object instead of the table\n"
    "      --rates=R[,R]...    curves over the arrival rate: every rate run with\n"
    "                          --seeds seeds, and per rate the mean over them of each\n"
    "                          figure with its 95% confidence interval\n"
    "      --seeds=K           with --rates, the seeds of each rate, from --seed on\n"
    "                          (default 5)\n"
    "      --csv=FILE          with --rates, one row per rate and seed to FILE\n"
    "      --svg=FILE          with --rates, the curves drawn to FILE, with the\n"
    "                          proven worst wait as a line\n"
    "      --jobs=N            with --rates, the runs in N worker processes (default:\n"
    "                          the cores available); the output is the same for any N\n"
    "      --session=FILE      write the bytes typed to FILE: elevator < FILE gives the\n"
    "                          same run (elevator-variant FILE < FILE with --rules)\n"
    "      --run=FILE          write what the program wrote to FILE\n"
    "      --help              display this help and exit\n"
    "      --version           output version information and exit\n"
    "\n"
    "Times are in cycles, between the ends of cycles: a passenger of cycle C's panel\n"
    "arrives at the end of cycle C-1; waiting ends when the doors begin to open at their\n"
    "floor (a report shows HALF after CLOSED, or OPEN after a closing HALF), or is 0 when\n"
    "they stand open; transit runs from then until the doors begin to open at the\n"
    "destination. A landing button's wait is elevator-trace's: from the press to the\n"
    "cycle that cleared it, both counted.\n"
    "\n"
    "Examples:\n"
    "  elevator-traffic --profile=down-peak --rate=10 --seed=1\n"
    "  elevator-traffic --passenger=1:0:3 --passenger=1:0:5 --json\n"
    "  elevator-traffic --cycles=1000 --session=s.txt && elevator < s.txt | elevator-trace\n"
    "\n"
    "Exit status: 0 when the run was made and reported, 2 when the options are wrong, a\n"
    "file cannot be read or written, or the bounds cannot be had.\n";

// What a run may ask for: it ends in a bounded time, and its passengers fit in memory.
constexpr std::int64_t longest_run = traffic::longest_run;
constexpr std::int64_t most_passengers = 1000000;
constexpr std::int64_t no_most = std::numeric_limits<std::int64_t>::max();

std::int64_t number_of(std::string_view text, const char* option, std::int64_t least,
                       std::int64_t most = no_most) {
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size() || value < least || value > most) {
    cli::usage_error("invalid " + std::string(option) + " '" + std::string(text) +
                     "': expected a whole number, " + std::to_string(least) +
                     (most == no_most ? " or more" : " to " + std::to_string(most)));
  }
  return value;
}

double rate_of(std::string_view text) {
  double rate = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), rate);
  if (error != std::errc{} || end != text.data() + text.size() || !(rate > 0) || rate > 1000)
    cli::usage_error("invalid rate '" + std::string(text) +
                     "': expected passengers per 100 cycles, more than 0 and at most 1000");
  return rate;
}

int cores_available() {
  cpu_set_t cores;
  CPU_ZERO(&cores);
  if (::sched_getaffinity(0, sizeof cores, &cores) != 0) return 1;
  return std::max(1, CPU_COUNT(&cores));
}

traffic::passenger by_hand(std::string_view text) {
  traffic::passenger p;
  const std::size_t first = text.find(':');
  const std::size_t second = first == std::string_view::npos ? first : text.find(':', first + 1);
  const auto floor_of = [&](std::string_view digits) {
    return digits.size() == 1 && digits[0] >= '0' && digits[0] <= '6' ? digits[0] - '0' : -1;
  };
  if (second != std::string_view::npos) {
    std::int64_t cycle = 0;
    const std::string_view c = text.substr(0, first);
    const auto [end, error] = std::from_chars(c.data(), c.data() + c.size(), cycle);
    p.arrival = error == std::errc{} && end == c.data() + c.size() ? cycle : 0;
    p.from = floor_of(text.substr(first + 1, second - first - 1));
    p.to = floor_of(text.substr(second + 1));
  }
  if (second == std::string_view::npos || p.arrival < 1 || p.arrival > longest_run || p.from < 0 ||
      p.to < 0 || p.from == p.to) {
    cli::usage_error("invalid passenger '" + std::string(text) +
                     "': expected CYCLE:FROM:TO, a cycle 1 to " + std::to_string(longest_run) +
                     " and two floors 0 to 6");
  }
  return p;
}

// elevator-verify --json is about 3 KB.
constexpr std::size_t longest_bounds_file = 1U << 20U;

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

// No output may name a file read, or another output: one of them would be lost.
void refuse_shared_files(
    const std::vector<std::pair<std::string_view, const std::optional<std::string>*>>& inputs,
    const std::vector<std::pair<std::string_view, const std::optional<std::string>*>>& outputs) {
  for (std::size_t at = 0; at < outputs.size(); ++at) {
    const auto& [option, path] = outputs[at];
    if (!*path) continue;
    for (std::size_t before = 0; before < at; ++before) {
      const auto& [other, other_path] = outputs[before];
      if (*other_path && cli::same_place(**path, **other_path)) {
        cli::usage_error(std::string(other) + " and " + std::string(option) +
                         " name the same file: " + **path);
      }
    }
    for (const auto& [read, read_path] : inputs) {
      if (*read_path && cli::same_place(**path, **read_path)) {
        cli::usage_error(std::string(option) + " names the file that " + std::string(read) +
                         " reads: " + **path);
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) try {
  cli::start("elevator-traffic");
  std::optional<traffic::profile> profile;
  std::string profile_name = "up-peak";
  double rate = 10;
  std::string rate_text = "10";
  std::int64_t passengers = 0;
  std::int64_t cycles = 0;
  std::uint64_t seed = 1;
  std::vector<traffic::passenger> by_hand_passengers;
  traffic::figures_asked asked;
  std::optional<std::string> bounds_path;
  std::optional<std::string> session_path;
  std::optional<std::string> run_path;
  std::optional<std::string> rules_path;
  std::optional<std::string> compared_path;  // a second --rules: the two compared
  std::optional<std::string> csv_path;
  std::optional<std::string> svg_path;
  traffic::curve_plan curves;
  curves.jobs = cores_available();
  bool with_rates = false;
  bool given_rate = false;
  bool as_json = false;
  enum : int {
    profile_option = 1,
    rate_option,
    passengers_option,
    cycles_option,
    seed_option,
    passenger_option,
    over_option,
    warm_up_option,
    cycle_seconds_option,
    population_option,
    rates_option,
    seeds_option,
    csv_option,
    svg_option,
    jobs_option,
    bounds_option,
    json_option,
    session_option,
    run_option,
    rules_option
  };
  const option options[] = {{"profile", required_argument, nullptr, profile_option},
                            {"rate", required_argument, nullptr, rate_option},
                            {"passengers", required_argument, nullptr, passengers_option},
                            {"cycles", required_argument, nullptr, cycles_option},
                            {"seed", required_argument, nullptr, seed_option},
                            {"passenger", required_argument, nullptr, passenger_option},
                            {"over", required_argument, nullptr, over_option},
                            {"warm-up", required_argument, nullptr, warm_up_option},
                            {"cycle-seconds", required_argument, nullptr, cycle_seconds_option},
                            {"population", required_argument, nullptr, population_option},
                            {"rates", required_argument, nullptr, rates_option},
                            {"seeds", required_argument, nullptr, seeds_option},
                            {"csv", required_argument, nullptr, csv_option},
                            {"svg", required_argument, nullptr, svg_option},
                            {"jobs", required_argument, nullptr, jobs_option},
                            {"bounds", required_argument, nullptr, bounds_option},
                            {"json", no_argument, nullptr, json_option},
                            {"session", required_argument, nullptr, session_option},
                            {"run", required_argument, nullptr, run_option},
                            {"rules", required_argument, nullptr, rules_option},
                            cli::help_entry,
                            cli::version_entry,
                            cli::end_entry};
  for (int result = 0; (result = cli::next_option(argc, argv, options, help)) != -1;) {
    const std::string_view value = optarg == nullptr ? "" : optarg;
    switch (result) {
      case profile_option: {
        profile_name = value;
        const auto* const named =
            std::find(traffic::profile_names.begin(), traffic::profile_names.end(), value);
        if (named == traffic::profile_names.end())
          cli::usage_error("unknown profile '" + std::string(value) +
                           "': expected up-peak, down-peak, interfloor or mixed");
        profile = static_cast<traffic::profile>(named - traffic::profile_names.begin());
        break;
      }
      case rate_option:
        rate_text = value;
        rate = rate_of(value);
        given_rate = true;
        break;
      case passengers_option:
        passengers = number_of(value, "--passengers", 1, most_passengers);
        break;
      case cycles_option: cycles = number_of(value, "--cycles", 1, longest_run); break;
      case seed_option: seed = static_cast<std::uint64_t>(number_of(value, "--seed", 0)); break;
      case passenger_option: by_hand_passengers.push_back(by_hand(value)); break;
      case over_option: {
        asked.over.clear();
        for (std::size_t from = 0;;) {
          const std::size_t comma = value.find(',', from);
          asked.over.push_back(number_of(value.substr(from, comma - from), "--over", 0));
          if (comma == std::string_view::npos) break;
          from = comma + 1;
        }
        break;
      }
      case warm_up_option: asked.warm_up = number_of(value, "--warm-up", 0, longest_run); break;
      case cycle_seconds_option: {
        double seconds = 0;
        const auto [end, error] =
            std::from_chars(value.data(), value.data() + value.size(), seconds);
        if (error != std::errc{} || end != value.data() + value.size() || !(seconds >= 0.01) ||
            seconds > 300)
          cli::usage_error("invalid --cycle-seconds '" + std::string(value) +
                           "': expected the seconds of a cycle, 0.01 to 300");
        asked.cycle_seconds = seconds;
        break;
      }
      case rates_option: {
        curves.rates.clear();
        curves.rate_texts.clear();
        for (std::size_t from = 0;;) {
          const std::size_t comma = value.find(',', from);
          const std::string_view one = value.substr(from, comma - from);
          curves.rates.push_back(rate_of(one));
          curves.rate_texts.emplace_back(one);
          if (comma == std::string_view::npos) break;
          from = comma + 1;
        }
        with_rates = true;
        break;
      }
      case seeds_option:
        curves.seeds = static_cast<int>(number_of(value, "--seeds", 1, 1000));
        break;
      case csv_option: csv_path = value; break;
      case svg_option: svg_path = value; break;
      case jobs_option: curves.jobs = static_cast<int>(number_of(value, "--jobs", 1, 256)); break;
      case population_option:
        asked.population = number_of(value, "--population", 1, 100000000);
        break;
      case bounds_option: bounds_path = value; break;
      case json_option: as_json = true; break;
      case session_option: session_path = value; break;
      case run_option: run_path = value; break;
      case rules_option:
        if (compared_path) cli::usage_error("--rules compares two controllers at most");
        (rules_path ? compared_path : rules_path) = std::string(value);
        break;
      default: break;
    }
  }
  if (optind < argc) cli::usage_error("extra operand '" + std::string(argv[optind]) + "'");
  if (passengers > 0 && cycles > 0) cli::usage_error("give --passengers or --cycles, not both");
  if (compared_path) {
    if (with_rates || !by_hand_passengers.empty() || as_json || session_path || run_path ||
        bounds_path)
      cli::usage_error(
          "two --rules compare the controllers on a profile's runs: not with --rates, "
          "--passenger, --json, --session, --run or --bounds");
  }
  if (with_rates) {
    if (given_rate) cli::usage_error("give --rate or --rates, not both");
    if (!by_hand_passengers.empty()) cli::usage_error("--rates runs profiles, not --passenger");
    if (as_json || session_path || run_path)
      cli::usage_error(std::string(as_json        ? "--json"
                                   : session_path ? "--session"
                                                  : "--run") +
                       " is for one run; with --rates, --csv gives every run");
  } else if (csv_path || svg_path) {
    cli::usage_error(std::string(csv_path ? "--csv" : "--svg") + " draws curves: give --rates");
  }
  if (asked.population > 0 && asked.cycle_seconds == 0)
    cli::usage_error("--population is for the handling capacity, which needs --cycle-seconds");
  if ((with_rates || compared_path) && asked.cycle_seconds > 0)
    cli::usage_error(std::string("--cycle-seconds reads one run's table in seconds: not with ") +
                     (with_rates ? "--rates" : "two --rules"));
  // The seeds of the runs are --seed and those after it, each one that --seed accepts.
  if (static_cast<std::uint64_t>(curves.seeds - 1) > static_cast<std::uint64_t>(no_most) - seed)
    cli::usage_error("--seed=" + std::to_string(seed) +
                     " with --seeds=" + std::to_string(curves.seeds) +
                     " runs past the last seed, " + std::to_string(no_most));
  if (!by_hand_passengers.empty() && (profile || passengers > 0))
    cli::usage_error("--passenger takes the place of a profile and its --passengers");

  refuse_shared_files(
      {{"--rules", &rules_path}, {"--rules", &compared_path}, {"--bounds", &bounds_path}},
      {{"--csv", &csv_path},
       {"--svg", &svg_path},
       {"--session", &session_path},
       {"--run", &run_path}});
  if (passengers == 0 && cycles == 0 && by_hand_passengers.empty()) passengers = 100;
  // Arrivals that would come later than half the longest run, on the average, are refused:
  // the run must end, and its passengers must all come. Arrivals for so many cycles at the
  // rate would be more passengers than a run keeps.
  const std::vector<double> rates = with_rates ? curves.rates : std::vector<double>{rate};
  for (std::size_t at = 0; at < rates.size(); ++at) {
    const std::string said =
        with_rates ? "--rates=" + curves.rate_texts[at] : "--rate=" + rate_text;
    if (passengers > 0 && static_cast<double>(passengers) * 100 / rates[at] > longest_run / 2.0) {
      cli::usage_error("--passengers=" + std::to_string(passengers) + " at " + said +
                       " would take more than " + std::to_string(longest_run / 2) +
                       " cycles to arrive, on the average");
    }
    if (cycles > 0 && static_cast<double>(cycles) * rates[at] / 100 > most_passengers) {
      cli::usage_error("--cycles=" + std::to_string(cycles) + " at " + said +
                       " would bring more than " + std::to_string(most_passengers) +
                       " passengers, on the average");
    }
  }

  traffic::plan plan;
  if (by_hand_passengers.empty()) {
    plan.passengers = traffic::arrivals(profile.value_or(traffic::profile::up_peak), rate,
                                        passengers, cycles, seed);
    asked.profile = profile_name;
  } else {
    std::stable_sort(by_hand_passengers.begin(), by_hand_passengers.end(),
                     [](const auto& a, const auto& b) { return a.arrival < b.arrival; });
    plan.passengers = by_hand_passengers;
    asked.profile = "by hand";
  }
  plan.cycle_limit = cycles;
  plan.warm_up = asked.warm_up;
  plan.keep_session = session_path.has_value();

  if (compared_path) {
    // The same passengers, seed by seed, through the two controllers; each one's bounds
    // are the program's own when its rows are.
    curves.kind = profile.value_or(traffic::profile::up_peak);
    curves.rates = {rate};
    curves.rate_texts = {rate_text};
    curves.first_seed = seed;
    curves.passengers = cycles > 0 ? 0 : passengers;
    curves.cycles = cycles;
    curves.asked = asked;
    std::array<traffic::compared, 2> both;
    std::array<rules_file::table, 2> tables;
    const std::array<std::string, 2> paths = {*rules_path, *compared_path};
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
    for (std::size_t at = 0; at < 2; ++at) {
      controller_package::follow(tables.at(at).rows, paths.at(at));
      try {
        both.at(at).runs = traffic::run_curves(curves);
      } catch (const std::runtime_error& failure) {
        cli::fail(std::string("the runs cannot be made: ") + failure.what());
      }
    }
    cli::write_output(traffic::comparison_table(curves, both[0], both[1]));
    return 0;
  }

  // The rules read must outlive the run.
  rules_file::table variant;
  if (rules_path) {
    variant = rules_file::load_or_fail(*rules_path);
    controller_package::follow(variant.rows, *rules_path);
  }
  traffic::bounds bounds;
  try {
    // The proof runs only for rules other than the program's, whose bounds are carried.
    std::string proven;
    if (bounds_path)
      proven = cli::read_file(*bounds_path, longest_bounds_file, "1 MiB");
    else if (rules_path)
      proven = proven_table(*rules_path, curves.jobs);
    else
      proven = traffic::program_bounds;
    bounds = traffic::read_bounds(proven);
    asked.unproven = traffic::unproven_reason(proven);
  } catch (const std::invalid_argument& missing) {
    cli::fail((bounds_path ? *bounds_path : std::string("elevator-verify's output")) +
              " is not elevator-verify --json output: " + missing.what());
  }
  if (with_rates) {
    curves.kind = profile.value_or(traffic::profile::up_peak);
    curves.first_seed = seed;
    curves.passengers = cycles > 0 ? 0 : passengers;
    curves.cycles = cycles;
    curves.asked = asked;
    cli::output csv;
    cli::output svg;
    if (csv_path) csv = open_or_fail(*csv_path);
    if (svg_path) svg = open_or_fail(*svg_path);
    std::vector<traffic::curve_run> runs;
    try {
      runs = traffic::run_curves(curves);
    } catch (const std::runtime_error& failure) {
      cli::fail(std::string("the runs cannot be made: ") + failure.what());
    }
    const std::int64_t worst = worst_landing_bound(bounds);
    // Both written before either takes its place: a failure leaves the two as they were.
    const int csv_error =
        csv_path ? cli::write_all(csv.descriptor, traffic::curves_csv(curves, runs)) : 0;
    if (csv_error != 0) finish_or_fail(csv, *csv_path, csv_error);
    const int svg_error =
        svg_path ? cli::write_all(svg.descriptor, traffic::curves_svg(curves, runs, worst)) : 0;
    if (svg_error != 0) finish_or_fail(svg, *svg_path, svg_error);
    if (csv_path) finish_or_fail(csv, *csv_path);
    if (svg_path) finish_or_fail(svg, *svg_path);
    cli::write_output(traffic::curves_table(curves, runs));
    return 0;
  }
  cli::output run_file;
  cli::output session_file;
  if (run_path) {
    run_file = open_or_fail(*run_path);
    plan.run_descriptor = run_file.descriptor;
  }
  if (session_path) session_file = open_or_fail(*session_path);
  traffic::outcome outcome;
  try {
    outcome = traffic::run(plan);
  } catch (const console::error& failure) {
    cli::fail(traffic::failure_text(failure));
  } catch (const std::logic_error& lost) {
    cli::fail(std::string("lost the program's place: ") + lost.what());
  }
  if (run_path) finish_or_fail(run_file, *run_path, outcome.run_error);
  if (session_path) write_or_fail(session_file, *session_path, outcome.session);
  cli::write_output(as_json ? traffic::json(outcome, bounds, asked)
                            : traffic::table(outcome, bounds, asked));
  return 0;
} catch (const std::bad_alloc&) {
  // Wherever memory ran out: while building the passengers, the run or the report.
  cli::out_of_memory();
}
