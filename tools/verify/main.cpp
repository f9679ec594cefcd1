// elevator-verify: explores every reachable state of the elevator with the program's own
// code and checks its safety and service properties.

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <new>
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
    "Prints the worst cases, each violation with a session that drives the program into\n"
    "it (also written to violation-N.session in the current folder), and a summary line.\n"
    "\n"
    "      --quiet     print the summary line and violations only, and no progress\n"
    "      --help      display this help and exit\n"
    "      --version   output version information and exit\n"
    "\n"
    "While it runs, progress is shown on standard error when that is a terminal.\n"
    "\n"
    "Examples:\n"
    "  elevator-verify\n"
    "  elevator-verify --quiet && echo proven\n"
    "\n"
    "Exit status: 0 when all checks hold, 1 when a violation was found, 2 when the\n"
    "options are wrong, memory runs out or the results cannot be written.\n";

std::string button_name(int bit) {
  if (bit <= 6) return "floor button " + std::to_string(bit);
  if (bit <= 12) return "up button " + std::to_string(bit - 7);
  return "down button " + std::to_string(bit - 13 + 1);
}

// A session as one line, its line feeds shown as blanks.
std::string on_one_line(std::string session) {
  for (char& c : session)
    c = c == '\n' ? ' ' : c;
  return session;
}

// Progress on a terminal: the phase, the states so far and the rate, on one line that
// is written over.
auto started = std::chrono::steady_clock::now();
void show_progress(const char* phase, std::uint64_t states_done) {
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  char line[160];
  std::snprintf(line, sizeof line, "\r%s: %llu states, %.1f s, %.1f million states a second\033[K",
                phase, static_cast<unsigned long long>(states_done), seconds,
                seconds > 0 ? static_cast<double>(states_done) / seconds / 1e6 : 0.0);
  (void)cli::write_all(2, line);
}

}  // namespace

int main(int argc, char** argv) {
  cli::start("elevator-verify");
  bool quiet = false;
  enum : int { quiet_option = 1, help_option, version_option };
  const option options[] = {{"quiet", no_argument, nullptr, quiet_option},
                            {"help", no_argument, nullptr, help_option},
                            {"version", no_argument, nullptr, version_option},
                            {nullptr, 0, nullptr, 0}};
  opterr = 0;
  for (int result = 0; (result = getopt_long(argc, argv, ":", options, nullptr)) != -1;) {
    switch (result) {
      case quiet_option: quiet = true; break;
      case help_option: cli::write_output(help); return 0;
      case version_option:
        cli::write_output("elevator-verify (elevator) " ELEVATOR_VERSION "\n");
        return 0;
      default: cli::bad_option(result, argv);
    }
  }
  if (optind < argc) cli::usage_error("extra operand '" + std::string(argv[optind]) + "'");

  verify::options how;
  const bool on_terminal = ::isatty(2) == 1;
  if (!quiet && on_terminal) how.progress = show_progress;
  // The controller and the cabin announce what they do; the exploration does not look.
  const int terminal = ::dup(1);
  const int sink = ::open("/dev/null", O_WRONLY);
  ::dup2(sink, 1);
  verify::report result;
  std::string endless;
  try {
    result = verify::explore(controller_package::controller, how);
    endless = verify::endless_wait_session(controller_package::controller);
  } catch (const std::bad_alloc&) {
    ::dup2(terminal, 1);
    cli::fail("out of memory (it needs about " + std::to_string(verify::memory_needed() >> 20U) +
              " MiB)");
  }
  ::dup2(terminal, 1);
  if (how.progress != nullptr) (void)cli::write_all(2, "\r\033[K");

  std::string out;
  if (!quiet) {
    out +=
        "worst case to rest from: " + verify::describe(verify::state_of(result.worst_rest_state)) +
        "\n  reached by the session: " + on_one_line(verify::session_to(result.worst_rest_state)) +
        "\n";
    if (result.worst_wait > 0) {
      out += "worst wait: " + button_name(result.worst_wait_button) +
             " from: " + verify::describe(verify::state_of(result.worst_wait_state)) +
             "\n  reached by the session: " +
             on_one_line(verify::session_to(result.worst_wait_state)) + "\n";
    }
  }
  // Each of the first violations with the input that drives the program into it, also
  // written to a file of its own for replaying.
  std::size_t shown = 0;
  for (const auto& v : result.violations) {
    if (++shown > 5) break;
    const std::string session = verify::session_to(v.state) + "e\nn\n";
    const std::string file_name = "violation-" + std::to_string(shown) + ".session";
    cli::write_file(file_name, session);
    out += "violation: " + v.what +
           "\n  in the cycle from: " + verify::describe(verify::state_of(v.state)) +
           "\n  session: " + on_one_line(session) + "\n  replay: elevator < " + file_name + "\n";
  }
  if (!quiet && !endless.empty()) {
    out +=
        "without the restriction on presses at the floor where the stopped cabin stands,"
        " floor button 3 waits for ever on the session (the part in parentheses "
        "repeating): " +
        on_one_line(endless) + "\n";
  }
  if (!quiet) {
    for (const auto& note : result.notes)
      out += "note: " + note + "\n";
  }
  out += verify::summary(result) + "\n";
  cli::write_output(out);
  return result.violations.empty() ? 0 : 1;
}
