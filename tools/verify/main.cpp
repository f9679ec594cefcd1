// elevator-verify: explores every reachable state of the elevator with the program's own
// code and checks its safety and service properties.

#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "cli.hpp"
#include "control/controller_package.hpp"
#include "explorer.hpp"

namespace {

constexpr std::string_view help =
    "Usage: elevator-verify [OPTION]...\n"
    "Explore every state the elevator can reach, running the program's own elevator,\n"
    "controller and cabin code, and check on each of them the invariants, the run-time\n"
    "checks, one event per step, the way to rest, and that every request is served.\n"
    "Prints the worst case to rest, each violation with a session that drives the\n"
    "program into it (also written to violation-N.session in the current folder), the\n"
    "summary line, and a table of the service of each button: the longest it stays\n"
    "pressed when nothing more is pressed, and its worst wait whatever is pressed\n"
    "meanwhile, but a button of the floor where the stopped cabin stands. A wait is\n"
    "counted from the cycle of the press to the cycle that cleared it, both counted.\n"
    "\n"
    "      --json              print one JSON object instead of the text\n"
    "      --witness-dir=DIR   write a session per button that shows its worst wait\n"
    "                          (DIR/floor-0.session ... DIR/down-6.session) and one\n"
    "                          that shows the worst case to rest (DIR/rest.session)\n"
    "      --jobs=N            explore with N worker processes (default: the cores\n"
    "                          available); the results are the same for every N\n"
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
    "\n"
    "Exit status: 0 when all checks hold, 1 when a violation was found, 2 when the\n"
    "options are wrong, memory runs out or the results cannot be written.\n";

// A command that prints the bytes of a session.
std::string printf_command(const std::string& session) {
  std::string escaped;
  for (const char c : session) {
    if (c == '\n') {
      escaped += "\\n";
    } else if (c == '\\' || c == '%' || c == '\'') {
      escaped += c == '%' ? "%%" : c == '\\' ? "\\\\" : "'\\''";
    } else {
      escaped += c;
    }
  }
  return "printf '" + escaped + "'";
}

// A session as a command line that replays it.
std::string replay_line(const std::string& session) {
  return printf_command(session) + " | elevator";
}

// Progress on a terminal: the phase, the states so far and the rate, on one line that
// is written over.
auto started = std::chrono::steady_clock::now();
void show_progress(const char* phase, std::uint64_t states_done) {
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::array<char, 160> line{};
  std::snprintf(line.data(), line.size(), "\r%s: %llu states, %.1f s\033[K", phase,
                static_cast<unsigned long long>(states_done), seconds);
  (void)cli::write_all(2, line.data());
}

int cores_available() {
  cpu_set_t cores;
  CPU_ZERO(&cores);
  if (::sched_getaffinity(0, sizeof cores, &cores) != 0) return 1;
  return std::max(1, CPU_COUNT(&cores));
}

std::string file_name_of(int bit) {
  std::string name = verify::button_name(bit);
  for (char& c : name)
    c = c == ' ' ? '-' : c;
  return name + ".session";
}

}  // namespace

int main(int argc, char** argv) {
  cli::start("elevator-verify");
  bool quiet = false;
  bool as_json = false;
  std::optional<std::string> witness_dir;
  verify::options how;
  how.jobs = cores_available();
  enum : int {
    quiet_option = 1,
    json_option,
    witness_option,
    jobs_option,
  };
  const option options[] = {{"quiet", no_argument, nullptr, quiet_option},
                            {"json", no_argument, nullptr, json_option},
                            {"witness-dir", required_argument, nullptr, witness_option},
                            {"jobs", required_argument, nullptr, jobs_option},
                            cli::help_entry,
                            cli::version_entry,
                            cli::end_entry};
  for (int result = 0; (result = cli::next_option(argc, argv, options, help)) != -1;) {
    switch (result) {
      case quiet_option: quiet = true; break;
      case json_option: as_json = true; break;
      case witness_option: witness_dir = optarg; break;
      case jobs_option: {
        const std::string_view text = optarg;
        int jobs = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), jobs);
        if (error != std::errc{} || end != text.data() + text.size() || jobs < 1 || jobs > 256) {
          cli::usage_error("invalid number of jobs '" + std::string(text) + "': expected 1 to 256");
        }
        how.jobs = jobs;
        break;
      }
      default: break;
    }
  }
  if (optind < argc) cli::usage_error("extra operand '" + std::string(argv[optind]) + "'");
  if (witness_dir && ::mkdir(witness_dir->c_str(), 0777) != 0 && errno != EEXIST) {
    cli::fail("cannot make " + *witness_dir + ": " + cli::reason(errno));
  }

  if (!quiet && !as_json && ::isatty(2) == 1) how.progress = show_progress;
  verify::report result;
  std::string endless;
  try {
    result = verify::explore(controller_package::controller, how);
    endless = verify::endless_wait_session(controller_package::controller);
  } catch (const std::bad_alloc&) {
    cli::fail("out of memory (it needs about " + std::to_string(verify::memory_needed() >> 20U) +
              " MiB)");
  } catch (...) {
    cli::fail("a worker process failed");
  }
  if (how.progress != nullptr) (void)cli::write_all(2, "\r\033[K");

  if (witness_dir && result.wait_computed) {
    for (int bit = 0; bit < verify::button_count; ++bit) {
      cli::write_file(*witness_dir + "/" + file_name_of(bit), verify::witness_session(result, bit));
    }
    cli::write_file(*witness_dir + "/rest.session", verify::rest_session(result));
  }
  // Each of the first violations with the input that drives the program into it, also
  // written to a file of its own for replaying.
  std::string violations;
  std::size_t shown = 0;
  for (const auto& v : result.violations) {
    if (++shown > 5) break;
    const std::string session = v.session + "e\nn\n";
    const std::string file_name = "violation-" + std::to_string(shown) + ".session";
    cli::write_file(file_name, session);
    violations += "violation: " + v.what +
                  "\n  in the cycle from: " + verify::describe(verify::state_of(v.state)) +
                  "\n  replay: elevator < " + file_name + "\n";
  }
  if (as_json) {
    cli::write_output(verify::json(result));
    return result.violation_count == 0 ? 0 : 1;
  }

  std::string out;
  if (!quiet && result.violation_count == 0) {
    out += "worst case to rest: " + std::to_string(result.worst_rest) +
           " cycles, from: " + verify::describe(verify::state_of(result.worst_rest_state)) +
           "\n  replay: " +
           (witness_dir ? "elevator < " + *witness_dir + "/rest.session"
                        : replay_line(verify::rest_session(result))) +
           "\n";
  }
  out += violations;
  if (!quiet && !endless.empty()) {
    // The session is its start and, in parentheses, the loop that repeats without end.
    const std::size_t loop = endless.find('(');
    const std::string start = printf_command(endless.substr(0, loop));
    const std::string repeated =
        printf_command(endless.substr(loop + 1, endless.size() - loop - 2));
    out +=
        "without the restriction on presses at the floor where the stopped cabin stands,\n"
        "floor button 3 waits for ever: after " +
        start + "\nthe loop " + repeated + " repeats without end; 100 times:\n  { " + start +
        "; for i in $(seq 100); do " + repeated + "; done; printf 'e\\nn\\n'; } | elevator\n";
  }
  out += verify::summary(result) + "\n";
  if (!quiet && result.wait_computed) {
    out += "\n" + verify::service_table(result);
    if (witness_dir) {
      out += "the worst waits replay with: elevator < " + *witness_dir + "/BUTTON.session\n";
    } else {
      out += "the sessions of the worst waits: elevator-verify --witness-dir=DIR\n";
    }
  }
  cli::write_output(out);
  return result.violation_count == 0 ? 0 : 1;
}
