// elevator-verify: explores every reachable state of the elevator with the program's own
// code and checks its safety and service properties. Exit status 0 when all checks hold,
// 1 with a counter-example for each violation otherwise.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "control/controller_package.hpp"
#include "explorer.hpp"

namespace {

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

}  // namespace

int main() {
  // The controller and the cabin announce what they do; the exploration does not look.
  const int sink = ::open("/dev/null", O_WRONLY);
  const int terminal = ::dup(1);
  ::dup2(sink, 1);
  const verify::report result = verify::explore(controller_package::controller);
  const std::string endless = verify::endless_wait_session(controller_package::controller);
  ::dup2(terminal, 1);
  std::FILE* out = stdout;
  std::fprintf(out, "worst case to rest from: %s\n  reached by the session: %s\n",
               verify::describe(verify::state_of(result.worst_rest_state)).c_str(),
               on_one_line(verify::session_to(result.worst_rest_state)).c_str());
  if (result.worst_wait > 0) {
    std::fprintf(out, "worst wait: %s from: %s\n  reached by the session: %s\n",
                 button_name(result.worst_wait_button).c_str(),
                 verify::describe(verify::state_of(result.worst_wait_state)).c_str(),
                 on_one_line(verify::session_to(result.worst_wait_state)).c_str());
  }
  // Each of the first violations with the input that drives the program into it, also
  // written to a file of its own for replaying.
  std::size_t shown = 0;
  for (const auto& v : result.violations) {
    if (++shown > 5) break;
    const std::string session = verify::session_to(v.state) + "e\nn\n";
    const std::string file_name = "violation-" + std::to_string(shown) + ".session";
    if (std::FILE* file = std::fopen(file_name.c_str(), "w")) {
      std::fputs(session.c_str(), file);
      std::fclose(file);
    }
    std::fprintf(out,
                 "violation: %s\n  in the cycle from: %s\n  session: %s\n  replay: elevator < %s\n",
                 v.what.c_str(), verify::describe(verify::state_of(v.state)).c_str(),
                 on_one_line(session).c_str(), file_name.c_str());
  }
  if (!endless.empty()) {
    std::fprintf(out,
                 "without the restriction on presses at the floor where the stopped cabin stands,"
                 " floor button 3 waits for ever on the session (the part in parentheses "
                 "repeating): %s\n",
                 on_one_line(endless).c_str());
  }
  for (const auto& note : result.notes) {
    std::fprintf(out, "note: %s\n", note.c_str());
  }
  std::fprintf(out, "%s\n", verify::summary(result).c_str());
  return result.violations.empty() ? 0 : 1;
}
