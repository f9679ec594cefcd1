/*
 * Turns the command line into one arguments value and stops with a usage error at whatever is
 * malformed or contradictory. options_of reads each option by itself, so a bad value is reported
 * before a clash between options. check_together then refuses what does not combine, turns rates
 * in percent into passengers per 100 cycles and fills in the default number of passengers. It
 * depends on what the option loop left in optind and in the arguments, so the two must run in that
 * order. The checks count on cli::usage_error not returning: number_of, for one, would go on to
 * hand back the bad value.
 */
#include "arguments.hpp"

#include <getopt.h>
#include <sched.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string_view>
#include <utility>

#include "cli.hpp"
#include "demand.hpp"

namespace traffic {

namespace {

// The limits and defaults quoted here are written out by hand. A change to one in the code below,
// such as the 1 to 1000 of --capacity or the 100 passengers that check_together fills in, has to
// be made here too.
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
    "holds everyone unless --capacity says otherwise: the program models no capacity, its\n"
    "passengers keep to it.\n"
    "\n"
    "      --profile=NAME      up-peak (from floor 0 to 1-6), down-peak (from 1-6 to 0),\n"
    "                          interfloor (any two floors), mixed (half to or from\n"
    "                          floor 0, half between 1-6), or lunch:IN:OUT:BETWEEN (the\n"
    "                          percent in from 0, out to 0 and between 1-6; lunch alone\n"
    "                          is lunch:40:40:20); default up-peak\n"
    "      --rate=R            passengers per 100 cycles, Poisson arrivals; default 10\n"
    "      --passengers=N      N passengers arrive; then the run goes on until all have\n"
    "                          alighted (default 100)\n"
    "      --cycles=N          passengers arrive for N cycles, and the run ends there;\n"
    "                          who has not alighted is not served\n"
    "      --demand=FILE       the day's periods, a line each: CYCLES RATE PROFILE; the\n"
    "                          figures of each period and of the whole day\n"
    "      --seed=S            the arrivals' seed; the same arguments give the same run\n"
    "      --passenger=C:F:T   a passenger arriving in cycle C at floor F going to floor\n"
    "                          T, in place of a profile; repeatable\n"
    "      --over=N[,N]...     the shares of waits over N cycles (default 30)\n"
    "      --warm-up=N         the arrivals, presses and queues of the first N cycles\n"
    "                          are not counted (default 0)\n"
    "      --capacity=N        the car holds N passengers (1 to 1000): who does not fit\n"
    "                          stays and presses again once the car has left\n"
    "      --cycle-seconds=S   a cycle lasts S seconds (0.01 to 300): the tables' times\n"
    "                          are in seconds, with the handling capacity and the worst\n"
    "                          five minutes of arrivals; not with two --rules\n"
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
    "      --svg=FILE          the run's waits drawn to FILE; with --rates, the curves,\n"
    "                          with a button's proven worst wait as a line\n"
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
    "Exit status: 0 when the run was made and reported, 1 when a wait went over its\n"
    "button's proven bound and no press broke the restriction meanwhile (the run\n"
    "contradicts the proof), 2 when the options are wrong, a file cannot be read or\n"
    "written, or the bounds cannot be had.\n";

constexpr std::int64_t longest_run = traffic::longest_run;
// Stands for no upper limit. number_of compares its limit with this value to choose between "or
// more" and "to N" in its message.
constexpr std::int64_t no_most = std::numeric_limits<std::int64_t>::max();

// Reads a whole number from least to most, both allowed; option serves only the message.
std::int64_t number_of(std::string_view text, const char* option, std::int64_t least,
                       std::int64_t most = no_most) {
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars reports empty text and overflow as errors but stops quietly at the first character
  // it cannot use, so the end is compared as well: "12x" reads 12 and is refused for the x. It
  // skips no leading space and takes no plus sign.
  if (error != std::errc{} || end != text.data() + text.size() || value < least || value > most) {
    cli::usage_error("invalid " + std::string(option) + " '" + std::string(text) +
                     "': expected a whole number, " + std::to_string(least) +
                     (most == no_most ? " or more" : " to " + std::to_string(most)));
  }
  return value;
}

// A rate as given: passengers per 100 cycles, or with '%' a percent of the population in
// five minutes (`percent` true), which the population and the cycle's length turn into one.
double rate_of(std::string_view text, bool& percent) {
  // Set on both paths, so a caller need not trust what percent held before.
  percent = !text.empty() && text.back() == '%';
  if (percent) {
    const std::string_view digits = text.substr(0, text.size() - 1);
    double share = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), share);
    // Written as !(share > 0) because from_chars also reads "nan", for which share <= 0 would be
    // false and let it through.
    if (error != std::errc{} || end != digits.data() + digits.size() || !(share > 0) || share > 100)
      cli::usage_error("invalid rate '" + std::string(text) +
                       "': expected a percent of the population in 5 minutes, more than 0 and "
                       "at most 100");
    // This is still a percentage and not a rate. The caller has to note it in rate_percents, or
    // rates_from_shares will not convert it.
    return share;
  }
  double rate = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), rate);
  // The same test for NaN as above; an infinite rate falls to the upper limit.
  if (error != std::errc{} || end != text.data() + text.size() || !(rate > 0) || rate > 1000)
    cli::usage_error("invalid rate '" + std::string(text) +
                     "': expected passengers per 100 cycles, more than 0 and at most 1000");
  return rate;
}

int cores_available() {
  cpu_set_t cores;
  CPU_ZERO(&cores);
  // This counts the cores the process may run on, which can be fewer than the machine has, as
  // under taskset. When the system call fails, one job still works.
  if (::sched_getaffinity(0, sizeof cores, &cores) != 0) return 1;
  return std::max(1, CPU_COUNT(&cores));
}

// Reads one CYCLE:FROM:TO. In "12:0:5" the colons are at 2 and 4, which gives cycle 12, from floor
// 0 to floor 5. Parts that cannot be read become values outside their range, so that one test at
// the end refuses them all with one message.
traffic::passenger by_hand(std::string_view text) {
  traffic::passenger p;
  const std::size_t first = text.find(':');
  // npos when either colon is missing; searching from first + 1 after a failed search would start
  // again at 0.
  const std::size_t second = first == std::string_view::npos ? first : text.find(':', first + 1);
  const auto floor_of = [&](std::string_view digits) {
    // Exactly one digit is taken, so "05" gives -1, and so does the "3:4" that a third colon
    // leaves in the last part.
    return digits.size() == 1 && digits[0] >= '0' && digits[0] <= '6' ? digits[0] - '0' : -1;
  };
  if (second != std::string_view::npos) {
    std::int64_t cycle = 0;
    const std::string_view c = text.substr(0, first);
    const auto [end, error] = std::from_chars(c.data(), c.data() + c.size(), cycle);
    // Cycles count from 1, so 0 can mark a number that did not parse.
    p.arrival = error == std::errc{} && end == c.data() + c.size() ? cycle : 0;
    p.from = floor_of(text.substr(first + 1, second - first - 1));
    p.to = floor_of(text.substr(second + 1));
  }
  // The missing colon is tested first, since p.arrival and the floors have not been read in that
  // case.
  if (second == std::string_view::npos || p.arrival < 1 || p.arrival > longest_run || p.from < 0 ||
      p.to < 0 || p.from == p.to) {
    cli::usage_error("invalid passenger '" + std::string(text) +
                     "': expected CYCLE:FROM:TO, a cycle 1 to " + std::to_string(longest_run) +
                     " and two floors 0 to 6");
  }
  return p;
}

// No output may name a file read, or another output: one of them would be lost.
void refuse_shared_files(
    const std::vector<std::pair<std::string_view, const std::optional<std::string>*>>& inputs,
    const std::vector<std::pair<std::string_view, const std::optional<std::string>*>>& outputs) {
  // Each output is compared with those before it, so a pair is looked at once, and then with each
  // input. Two inputs may name the same file, as reading it twice loses nothing.
  for (std::size_t at = 0; at < outputs.size(); ++at) {
    const auto& [option, path] = outputs[at];
    if (!*path) continue;
    for (std::size_t before = 0; before < at; ++before) {
      const auto& [other, other_path] = outputs[before];
      // The paths go through cli::same_place and are not compared here as text, since one file can
      // be written in more than one way.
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

// The options as given, each read on its own.
arguments options_of(int argc, char** argv) {
  arguments a;
  // Set before the options are read, so that --jobs replaces it.
  a.curves.jobs = cores_available();
  // The values start at 1 and so stay clear of the -1 that ends the option loop. Each has an entry
  // in the options table and a case in the switch, and a new option needs all three.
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
    capacity_option,
    rates_option,
    seeds_option,
    csv_option,
    svg_option,
    jobs_option,
    bounds_option,
    json_option,
    session_option,
    run_option,
    rules_option,
    demand_option,
    series_option,
    series_svg_option
  };
  const option options[] = {{"profile", required_argument, nullptr, profile_option},
                            {"rate", required_argument, nullptr, rate_option},
                            {"passengers", required_argument, nullptr, passengers_option},
                            {"cycles", required_argument, nullptr, cycles_option},
                            {"seed", required_argument, nullptr, seed_option},
                            {"passenger", required_argument, nullptr, passenger_option},
                            {"over", required_argument, nullptr, over_option},
                            {"warm-up", required_argument, nullptr, warm_up_option},
                            {"capacity", required_argument, nullptr, capacity_option},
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
                            {"demand", required_argument, nullptr, demand_option},
                            {"series", required_argument, nullptr, series_option},
                            {"series-svg", required_argument, nullptr, series_svg_option},
                            cli::help_entry,
                            cli::version_entry,
                            cli::end_entry};
  // Passengers by hand are given one an option, and two controllers are compared.
  constexpr std::array repeatable{static_cast<int>(passenger_option),
                                  static_cast<int>(rules_option)};
  // When the loop ends, optind is at the first operand, which check_together tests.
  for (int result = 0; (result = cli::next_option(argc, argv, options, help, repeatable)) != -1;) {
    // optarg is null for an option without an argument, and a string_view must not be built from a
    // null pointer.
    const std::string_view value = optarg == nullptr ? "" : optarg;
    switch (result) {
      case profile_option: {
        a.profile_name = value;
        traffic::profile kind = traffic::profile::up_peak;
        // profile_of answers with a message, empty when the name is good. Only then is the profile
        // stored, and a.profile being set is how later checks know that --profile was given.
        const std::string wrong = traffic::profile_of(value, kind, a.curves.split);
        if (!wrong.empty()) cli::usage_error(wrong);
        a.profile = kind;
        break;
      }
      case rate_option: {
        bool percent = false;
        a.rate_text = value;
        a.rate = rate_of(value, percent);
        // --rate and --rates share rate_percents, so each empties it before adding its own. It
        // stays empty for a rate without a percent sign, and that is how check_together tells the
        // two forms apart.
        a.rate_percents.clear();
        if (percent) a.rate_percents.push_back(a.rate);
        a.given_rate = true;
        break;
      }
      case passengers_option:
        a.passengers = number_of(value, "--passengers", 1, most_passengers);
        break;
      case cycles_option: a.cycles = number_of(value, "--cycles", 1, longest_run); break;
      // The number is read as signed and at least 0, so the cast changes no value and the largest
      // seed is that of a signed 64-bit integer.
      case seed_option: a.seed = static_cast<std::uint64_t>(number_of(value, "--seed", 0)); break;
      case passenger_option: a.by_hand_passengers.push_back(by_hand(value)); break;
      case over_option: {
        // The list given replaces what was there and does not add to it.
        a.asked.over.clear();
        for (std::size_t from = 0;;) {
          const std::size_t comma = value.find(',', from);
          // For "10,30" the first pass takes "10" and moves to 3; the second finds no comma and
          // takes the rest, as substr cuts an overlong count at the end of the text. A trailing
          // comma leaves an empty last part, which number_of refuses.
          a.asked.over.push_back(number_of(value.substr(from, comma - from), "--over", 0));
          if (comma == std::string_view::npos) break;
          from = comma + 1;
        }
        break;
      }
      case warm_up_option: a.asked.warm_up = number_of(value, "--warm-up", 0, longest_run); break;
      case capacity_option:
        a.asked.capacity = static_cast<int>(number_of(value, "--capacity", 1, 1000));
        break;
      case cycle_seconds_option: {
        double seconds = 0;
        const auto [end, error] =
            std::from_chars(value.data(), value.data() + value.size(), seconds);
        // The lower limit is negated to refuse "nan" too. It also keeps 0 out, which the later
        // checks read as --cycle-seconds not given.
        if (error != std::errc{} || end != value.data() + value.size() || !(seconds >= 0.01) ||
            seconds > 300)
          cli::usage_error("invalid --cycle-seconds '" + std::string(value) +
                           "': expected the seconds of a cycle, 0.01 to 300");
        a.asked.cycle_seconds = seconds;
        break;
      }
      case rates_option: {
        a.curves.rates.clear();
        a.curves.rate_texts.clear();
        a.rate_percents.clear();
        for (std::size_t from = 0;;) {
          const std::size_t comma = value.find(',', from);
          const std::string_view one = value.substr(from, comma - from);
          bool percent = false;
          a.curves.rates.push_back(rate_of(one, percent));
          a.curves.rate_texts.emplace_back(one);
          // Percentages are kept in both lists for now; rates_from_shares overwrites those in
          // curves.rates.
          if (percent) a.rate_percents.push_back(a.curves.rates.back());
          if (comma == std::string_view::npos) break;
          from = comma + 1;
        }
        // Either no rate or every rate must be in percent. "3%,5" gives one percentage for two
        // rates and is refused, so from here on the two lists, when both are filled, match index
        // by index.
        if (!a.rate_percents.empty() && a.rate_percents.size() != a.curves.rates.size())
          cli::usage_error("invalid --rates '" + std::string(value) +
                           "': give every rate in percent or none, for one axis");
        a.with_rates = true;
        break;
      }
      case seeds_option:
        a.curves.seeds = static_cast<int>(number_of(value, "--seeds", 1, 1000));
        break;
      case csv_option: a.csv_path = value; break;
      case svg_option: a.svg_path = value; break;
      case jobs_option: a.curves.jobs = static_cast<int>(number_of(value, "--jobs", 1, 256)); break;
      case population_option:
        a.asked.population = number_of(value, "--population", 1, 100000000);
        break;
      case bounds_option: a.bounds_path = value; break;
      case json_option: a.as_json = true; break;
      case session_option: a.session_path = value; break;
      case run_option: a.run_path = value; break;
      case rules_option:
        // The first --rules fills rules_path and the second compared_path; a third finds both
        // taken. A filled compared_path is what marks a comparison in the checks below.
        if (a.compared_path) cli::usage_error("--rules compares two controllers at most");
        (a.rules_path ? a.compared_path : a.rules_path) = std::string(value);
        break;
      case demand_option: a.demand_path = value; break;
      case series_option: a.series_path = value; break;
      case series_svg_option: a.series_svg_path = value; break;
      default: break;
    }
  }
  return a;
}

// Rates given as a share of the population in five minutes, in passengers per 100 cycles:
// R% of P passengers in the 300 / S cycles of five minutes is R P S / 300 every 100 cycles.
void rates_from_shares(arguments& a) {
  // Names the rate as the user typed it, since the stored number may already have been converted.
  const auto said = [&](std::size_t at) {
    return a.with_rates ? "--rates=" + a.curves.rate_texts[at] : "--rate=" + a.rate_text;
  };
  // The parser accepts neither as 0, so 0 means the option was not given. Without both there is
  // nothing to convert with.
  if (a.asked.population == 0 || a.asked.cycle_seconds == 0)
    cli::usage_error(said(0) +
                     " is a share of the building's population in 5 minutes: give --population "
                     "and --cycle-seconds");
  // The index fits both forms: --rate leaves one percentage, --rates one for each rate, and giving
  // both options was refused before this call.
  for (std::size_t at = 0; at < a.rate_percents.size(); ++at) {
    // 12% of 500 people is 60 passengers in five minutes. With cycles of 10 seconds those are 30
    // cycles, so the rate is 12 * 500 * 10 / 300 = 200 per 100 cycles.
    const double rate =
        a.rate_percents[at] * static_cast<double>(a.asked.population) * a.asked.cycle_seconds / 300;
    // The limit has to be tested again here: a share of at most 100 can still give a rate over
    // 1000 when the population is large or the cycle long.
    if (rate > 1000)
      cli::usage_error(said(at) + " of " + std::to_string(a.asked.population) + " is " +
                       std::to_string(std::llround(rate)) +
                       " passengers per 100 cycles, more than the 1000 a run takes");
    (a.with_rates ? a.curves.rates[at] : a.rate) = rate;
  }
  if (a.with_rates) {
    a.curves.rates_as_shares = true;
  } else {
    // A single run keeps the percentage beside the converted rate; curves only get the mark that
    // their rates were shares.
    a.asked.rate_percent = a.rate_percents.front();
    a.asked.rate = a.rate;
  }
}

// Refuses what does not go together, and fills in what was left out.
void check_together(arguments& a, int argc, char** argv) {
  // The option loop stops at the first operand, and this program takes none.
  if (optind < argc) cli::usage_error("extra operand '" + std::string(argv[optind]) + "'");
  // Zero stands for not given in both, as the parser accepts nothing below 1.
  if (a.passengers > 0 && a.cycles > 0) cli::usage_error("give --passengers or --cycles, not both");
  if (a.demand_path && (a.profile || a.given_rate || a.with_rates || a.passengers > 0 ||
                        a.cycles > 0 || !a.by_hand_passengers.empty() || a.compared_path))
    cli::usage_error(
        "--demand gives the periods' profiles, rates and cycles: not with --profile, --rate, "
        "--rates, --passengers, --cycles, --passenger or two --rules");
  if (a.compared_path) {
    if (!a.by_hand_passengers.empty() || a.as_json || a.session_path || a.run_path || a.bounds_path)
      cli::usage_error(
          "two --rules compare the controllers on a profile's runs: not with --passenger, "
          "--json, --session, --run or --bounds");
    // Reached only for a comparison: one controller's single run can be drawn, but two need the
    // curves.
    if (a.svg_path && !a.with_rates)
      cli::usage_error("--svg of two --rules draws their curves: give --rates");
  }
  if (a.with_rates) {
    if (a.given_rate) cli::usage_error("give --rate or --rates, not both");
    if (!a.by_hand_passengers.empty()) cli::usage_error("--rates runs profiles, not --passenger");
    // The message names the first of the three that was given, in the order of the test.
    if (a.as_json || a.session_path || a.run_path)
      cli::usage_error(std::string(a.as_json        ? "--json"
                                   : a.session_path ? "--session"
                                                    : "--run") +
                       " is for one run; with --rates, --csv gives every run");
  } else if (a.csv_path) {
    cli::usage_error("--csv gives the curves' runs: give --rates");
  }
  if (a.asked.population > 0 && a.asked.cycle_seconds == 0)
    cli::usage_error("--population is for the handling capacity, which needs --cycle-seconds");
  if (a.compared_path && a.asked.cycle_seconds > 0)
    cli::usage_error("--cycle-seconds reads the tables in seconds: not with two --rules");
  // With rates in percent the population is used to convert them, so only plain rates are refused
  // here.
  if (a.with_rates && a.asked.population > 0 && a.rate_percents.empty())
    cli::usage_error(
        "--population gives one run's handling capacity as a share, or the rates in percent: "
        "not with --rates in passengers per 100 cycles");
  // This must come after the check of --rate against --rates, which the conversion relies on, and
  // before the arrival estimates at the end, which need passengers per 100 cycles.
  if (!a.rate_percents.empty()) rates_from_shares(a);
  if ((a.series_path || a.series_svg_path) && (a.with_rates || a.compared_path))
    cli::usage_error(std::string(a.series_path ? "--series" : "--series-svg") +
                     " gives one run's figures over time: not with --rates or two --rules");
  // The seeds of the runs are --seed and those after it, each one that --seed accepts.
  if (static_cast<std::uint64_t>(a.curves.seeds - 1) > static_cast<std::uint64_t>(no_most) - a.seed)
    cli::usage_error("--seed=" + std::to_string(a.seed) +
                     " with --seeds=" + std::to_string(a.curves.seeds) +
                     " runs past the last seed, " + std::to_string(no_most));
  if (!a.by_hand_passengers.empty() && (a.profile || a.passengers > 0))
    cli::usage_error("--passenger takes the place of a profile and its --passengers");

  // Both --rules paths are listed, so an output cannot overwrite the second controller's file
  // either. A new option that names a file belongs in one of these lists.
  refuse_shared_files({{"--rules", &a.rules_path},
                       {"--rules", &a.compared_path},
                       {"--bounds", &a.bounds_path},
                       {"--demand", &a.demand_path}},
                      {{"--csv", &a.csv_path},
                       {"--svg", &a.svg_path},
                       {"--session", &a.session_path},
                       {"--run", &a.run_path},
                       {"--series", &a.series_path},
                       {"--series-svg", &a.series_svg_path}});
  // Filled in only now, so that the default is not mistaken above for a --passengers the user
  // gave, which would refuse --cycles or --passenger. It still comes before the estimates below,
  // so that the default is checked against a very low rate too.
  if (a.passengers == 0 && a.cycles == 0 && a.by_hand_passengers.empty() && !a.demand_path)
    a.passengers = 100;
  // Arrivals that would come later than half the longest run, on the average, are refused:
  // the run must end, and its passengers must all come. Arrivals for so many cycles at the
  // rate would be more passengers than a run keeps.
  const std::vector<double> rates = a.with_rates ? a.curves.rates : std::vector<double>{a.rate};
  // Each rate must pass on its own. With passengers by hand or from a demand file, where neither
  // number was given, both tests are skipped.
  for (std::size_t at = 0; at < rates.size(); ++at) {
    const std::string said =
        a.with_rates ? "--rates=" + a.curves.rate_texts[at] : "--rate=" + a.rate_text;
    // N passengers at R per 100 cycles need about N * 100 / R cycles: 100 passengers at 10 take
    // 1000, but at 0.01 they take 1000000.
    if (a.passengers > 0 &&
        static_cast<double>(a.passengers) * 100 / rates[at] > longest_run / 2.0) {
      cli::usage_error("--passengers=" + std::to_string(a.passengers) + " at " + said +
                       " would take more than " + std::to_string(longest_run / 2) +
                       " cycles to arrive, on the average");
    }
    // The same sum the other way: 1000 cycles at 10 per 100 bring about 100 passengers.
    if (a.cycles > 0 && static_cast<double>(a.cycles) * rates[at] / 100 > most_passengers) {
      cli::usage_error("--cycles=" + std::to_string(a.cycles) + " at " + said +
                       " would bring more than " + std::to_string(most_passengers) +
                       " passengers, on the average");
    }
  }
}

}  // namespace

arguments arguments_of(int argc, char** argv) {
  arguments a = options_of(argc, argv);
  // This changes a as well as checking it; rates and the number of passengers are final only after
  // it.
  check_together(a, argc, argv);
  return a;
}

}  // namespace traffic
