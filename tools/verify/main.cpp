// elevator-verify: explores every reachable state of the elevator with the program's own
// code and checks its safety and service properties.

#include <malloc.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli.hpp"
#include "control/controller_package.hpp"
#include "explorer.hpp"
#include "grading.hpp"
#include "load_or_fail.hpp"
#include "proving.hpp"
#include "rules_file.hpp"
#include "workers.hpp"

namespace {

// Repeats by hand what main does: the option names, the default of --jobs and the exit statuses. A
// change to the options table or to a return value in main has to be made here as well.
constexpr std::string_view help =
    "Usage: elevator-verify [OPTION]...\n"
    "  or:  elevator-verify --require=FILE [OPTION]... [RULES_FILE]...\n"
    "Explore every state the elevator can reach, running the program's own elevator,\n"
    "controller and cabin code, and check on each of them the invariants, the run-time\n"
    "checks, one event per step, the way to rest, and that every request is served.\n"
    "Prints the worst case to rest, each of the first five violations with a session\n"
    "that drives the program into it (also written to violation-N.session in the\n"
    "current folder, or in the folder of --witness-dir), the\n"
    "summary line, and a table of the service of each button: the longest it stays\n"
    "pressed when nothing more is pressed, and its worst wait whatever is pressed\n"
    "meanwhile, as long as nobody presses a button of the floor where the stopped\n"
    "cabin stands. A wait is counted from the cycle of the press to the cycle that\n"
    "cleared it, both counted. Then a table of the controller's rules: the states in\n"
    "which each fires and its shortest session, or that it never fires. A state in\n"
    "which no rule holds is a violation.\n"
    "\n"
    "      --rules=FILE        explore the controller of the rules file FILE in place\n"
    "                          of the program's own (see elevator-rules(5)); the\n"
    "                          sessions then replay with elevator-variant FILE;\n"
    "                          given many times, the files are proven at once, a\n"
    "                          block of output (or a JSON line) each in their order,\n"
    "                          then a count line, each file's sessions in a folder\n"
    "                          named after it, made anew (under --witness-dir, when\n"
    "                          given)\n"
    "      --print-rules       write the rules explored as a rules file and exit\n"
    "      --require=FILE      judge the requirements of FILE (see\n"
    "                          elevator-requirements(5)) on the proof of each --rules\n"
    "                          FILE, which may be given many times, and of each rules\n"
    "                          file given as an operand: a line per file\n"
    "                          and requirement, held or failed with its figure; given\n"
    "                          many times, every requirements file is judged; with\n"
    "                          --witness-dir the sessions of the failures go to\n"
    "                          DIR/NAME/requirement-N.session, NAME the rules file's\n"
    "                          name without .rules\n"
    "      --json              print one JSON object instead of the text\n"
    "      --witness-dir=DIR   write a session per button that shows its worst wait\n"
    "                          (DIR/floor-0.session ... DIR/down-6.session), one\n"
    "                          that shows the worst case to rest (DIR/rest.session),\n"
    "                          and the shortest session of each rule\n"
    "                          (DIR/rule-NAME.session)\n"
    "      --jobs=N            explore with N worker processes (default: the cores\n"
    "                          available); the results are the same for every N\n"
    "      --engine=ENGINE     how the cycles are taken: 'regions' (the default) runs\n"
    "                          the program's code on one state of each set of states\n"
    "                          that its terms cannot tell apart and takes that cycle\n"
    "                          for them all; 'explicit' runs it on every state\n"
    "                          reached; the results are the same\n"
    "      --quiet             print the violations and the summary line only, and no\n"
    "                          progress\n"
    "      --help              display this help and exit\n"
    "      --version           output version information and exit\n"
    "\n"
    "While it runs, progress is shown on standard error when that is a terminal.\n"
    "\n"
    "Examples:\n"
    "  elevator-verify\n"
    "  elevator-verify --quiet && echo proven\n"
    "  elevator-verify --json --jobs=2\n"
    "  elevator-verify --witness-dir=witnesses && elevator < witnesses/up-0.session\n"
    "  elevator-verify --print-rules > mine.rules\n"
    "  elevator-verify --rules=mine.rules\n"
    "  elevator-verify --quiet --rules=a.rules --rules=b.rules\n"
    "  elevator-verify --require=exercise.req --witness-dir=graded class/*.rules\n"
    "\n"
    "Exit status: 0 when all checks hold, 1 when a violation was found, 2 when the\n"
    "options are wrong, memory runs out or the results cannot be written. With\n"
    "--require: 0 when every requirement of every file holds, 1 when one does not, 2\n"
    "when a file cannot be read.\n";

// Progress on a terminal: the phase, the states so far and the rate, on one line that
// is written over.
auto started = std::chrono::steady_clock::now();
// Called through how.progress while the states are explored. The carriage return goes back to the
// start of the line and the escape sequence clears what follows, so a shorter line leaves no tail
// of a longer one. The seconds run from the start of the program, not of the phase.
void show_progress(const char* phase, std::uint64_t states_done) {
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::array<char, 160> line{};
  // snprintf cuts the line to the array and still ends it with a null byte, so a long phase name
  // costs the end of the line and never writes past it.
  std::snprintf(line.data(), line.size(), "\r%s: %llu states, %.1f s\033[K", phase,
                static_cast<unsigned long long>(states_done), seconds);
  (void)cli::write_all(2, line.data());
}

// Counts the cores this process may run on, not those of the machine, so a run tied to two cores
// defaults to two jobs. A failed call gives 1, and the result is never below 1.
int cores_available() {
  cpu_set_t cores;
  CPU_ZERO(&cores);
  if (::sched_getaffinity(0, sizeof cores, &cores) != 0) return 1;
  return std::max(1, CPU_COUNT(&cores));
}

// The figures are worked out when memory has run out, from the jobs and the engine chosen. The
// function may be marked noreturn because cli::fail ends the program.
[[noreturn]] void out_of_memory(const verify::options& how) {
  cli::fail(verify::memory_shortage(verify::memory_needed(how.jobs, how.every_state), how.jobs));
}

// Runs what explores; a lack of memory, a worker that failed or an exploration that
// cannot go on ends the tool with its own message.
template <typename Exploring>
auto exploring_or_failing(const verify::options& how, Exploring exploring)
    -> decltype(exploring()) {
  // The result type is that of the callable: an exit status from grade and prove_each, a
  // proof_said from prove. The handlers return no value, so each of them must end the program; one
  // that came back would run off the end of a function that owes a result.
  try {
    return exploring();
  } catch (const std::bad_alloc&) {
    out_of_memory(how);
  } catch (const verify::worker_failure&) {
    cli::fail("a worker process failed");
  } catch (const verify::exploration_failure& failure) {
    cli::fail("the exploration cannot go on: " + failure.what);
  }
}

}  // namespace

// Reads all the options before acting on them, so --jobs counts the same before or after --rules.
// Then it takes one of four ways: grading when requirements are given, proving many files when
// --rules came more than once, printing the rules, or a single proof. The first two return by
// themselves, so the code after them deals with one rules file at most.
int main(int argc, char** argv) {
  cli::start("elevator-verify");
  // The threads allocate little; one arena keeps the address space each of them maps to
  // its stack, so that a limit on it is met as the figure below says.
  (void)::mallopt(M_ARENA_MAX, 1);
  // The sets of states a phase makes and drops are mapped and handed back whole: with the
  // threshold left to move, a set freed raises it and the next ones stay in the heap,
  // freed but held, beside the next phase's.
  (void)::mallopt(M_MMAP_THRESHOLD, 1 << 20);
  bool quiet = false;
  bool as_json = false;
  std::optional<std::string> witness_dir;
  // rules_path keeps the last --rules and all_rules_paths keeps each of them. With --rules=a
  // --rules=b the list holds two, prove_each takes over and rules_path is not read; it counts only
  // when the option was given once.
  std::optional<std::string> rules_path;
  std::vector<std::string> all_rules_paths;
  std::vector<std::string> requirements_paths;
  bool print_rules = false;
  verify::options how;
  // Set before the options are read, so that --jobs replaces it.
  how.jobs = cores_available();
  // These are the values handed back for the options below, whose flag pointers are null. They
  // start at 1 and so stay clear of the -1 that ends the loop.
  enum : int {
    quiet_option = 1,
    json_option,
    witness_option,
    jobs_option,
    rules_option,
    print_rules_option,
    require_option,
    engine_option,
  };
  const option options[] = {{"quiet", no_argument, nullptr, quiet_option},
                            {"json", no_argument, nullptr, json_option},
                            {"witness-dir", required_argument, nullptr, witness_option},
                            {"jobs", required_argument, nullptr, jobs_option},
                            {"rules", required_argument, nullptr, rules_option},
                            {"print-rules", no_argument, nullptr, print_rules_option},
                            {"require", required_argument, nullptr, require_option},
                            {"engine", required_argument, nullptr, engine_option},
                            cli::help_entry,
                            cli::version_entry,
                            cli::end_entry};
  // Many rules files are proven or graded at once, against every requirements file given.
  constexpr std::array repeatable{static_cast<int>(rules_option), static_cast<int>(require_option)};
  for (int result = 0; (result = cli::next_option(argc, argv, options, help, repeatable)) != -1;) {
    switch (result) {
      case quiet_option: quiet = true; break;
      case json_option: as_json = true; break;
      case witness_option: witness_dir = optarg; break;
      case rules_option:
        rules_path = optarg;
        all_rules_paths.emplace_back(optarg);
        break;
      case require_option: requirements_paths.emplace_back(optarg); break;
      case print_rules_option: print_rules = true; break;
      case engine_option: {
        const std::string_view engine = optarg;
        // The name must match in full. The choice goes into how, so it reaches the memory figures
        // of out_of_memory as well as the exploration.
        if (engine != "regions" && engine != "explicit") {
          cli::usage_error("invalid engine '" + std::string(engine) +
                           "': expected regions or explicit");
        }
        how.every_state = engine == "explicit";
        break;
      }
      case jobs_option: {
        const std::string_view text = optarg;
        int jobs = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), jobs);
        // The whole text must be a number: "8x" stops at the x, before the end, and an empty text
        // or "+4" is an error to from_chars. "99999999999" is out of range for an int, while "-1"
        // and "257" parse but fall outside the limits.
        if (error != std::errc{} || end != text.data() + text.size() || jobs < 1 || jobs > 256) {
          cli::usage_error("invalid number of jobs '" + std::string(text) + "': expected 1 to 256");
        }
        how.jobs = jobs;
        break;
      }
      default: break;
    }
  }
  // With --require, the operands are rules files as well: "--require=R class/*.rules".
  if (!requirements_paths.empty()) {
    // After the options are read, optind is the index of the first operand. The operands go behind
    // the files of --rules, whatever their places on the command line.
    for (int at = optind; at < argc; ++at)
      all_rules_paths.emplace_back(argv[at]);
    // Marks the operands as used; otherwise the check below would refuse the first of them as
    // extra.
    optind = argc;
  }
  if (optind < argc) cli::usage_error("extra operand '" + std::string(argv[optind]) + "'");
  if (!requirements_paths.empty()) {
    if (all_rules_paths.empty()) cli::usage_error("--require needs --rules or a rules file");
    if (print_rules) cli::usage_error("--print-rules and --require: one or the other");
    if (witness_dir) verify::prepare_witness_dir(*witness_dir);
    // Grading comes before the count of rules files is looked at, so one file and many go the same
    // way here. quiet is not handed on.
    return exploring_or_failing(how, [&] {
      return verify::grade(all_rules_paths, requirements_paths, how, as_json, witness_dir);
    });
  }
  if (all_rules_paths.size() > 1) {
    if (print_rules) cli::usage_error("--print-rules takes one --rules at most");
    if (witness_dir) verify::prepare_witness_dir(*witness_dir);
    // Progress needs text output, no --quiet and a terminal on standard error. prove_each drops it
    // again when several files run at once; with --jobs=1 they go one by one and it stays.
    if (!quiet && !as_json && ::isatty(2) == 1) how.progress = show_progress;
    return exploring_or_failing(
        how, [&] { return verify::prove_each(all_rules_paths, how, as_json, quiet, witness_dir); });
  }
  // The rules read must outlive the exploration and its report.
  rules_file::table rules_read;
  // Without --rules this is skipped and the controller keeps the program's own rules. With it, the
  // rules have to be followed before anything below prints or explores them, and replay_with_rules
  // makes the replay lines name elevator-variant and this file.
  if (rules_path) {
    rules_read = rules_file::load_or_fail(*rules_path);
    controller_package::follow(rules_read.rows, *rules_path, rules_read.flags);
    verify::replay_with_rules(*rules_path);
  }
  // Comes after the rules are followed, so --rules=FILE --print-rules writes the rules of FILE. It
  // returns before a witness folder is made or a state explored.
  if (print_rules) {
    cli::write_output(
        rules_file::print(controller_package::rules(), controller_package::flag_names()));
    return 0;
  }
  if (witness_dir) verify::prepare_witness_dir(*witness_dir);
  if (!quiet && !as_json && ::isatty(2) == 1) how.progress = show_progress;

  // prove writes neither its report nor the session files; it hands both back. The empty last
  // argument sends the violations' sessions to the current folder when there is no witness folder.
  const verify::proof_said said = exploring_or_failing(
      how, [&] { return verify::prove(how, as_json, quiet, witness_dir, ""); });
  // The report goes out before the files, so a session that cannot be written does not hold it
  // back. Each failed write is complained of and the remaining files are still tried.
  cli::write_output(said.out);
  verify::file_writes writes;
  for (const auto& [path, bytes] : said.files)
    writes.write(path, bytes);
  // A violation outweighs a failed write: with both, the status is 1. prove_each ranks them the
  // other way and returns 2.
  if (said.violated) return 1;
  return writes.all_written ? 0 : 2;
}
