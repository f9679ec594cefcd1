#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string_view>

#include "cli.hpp"
#include "console/console.hpp"
#include "console/platform.hpp"
#include "control/program_snapshot.hpp"
#include "crowd.hpp"
#include "main.hpp"
#include "passengers.hpp"

// The program's own main loop in this process, the passengers at its panel: the console
// reads what they type through the platform below, which asks the run standing here.

namespace traffic {

namespace {

struct running {
  const plan* asked = nullptr;
  crowd* passengers = nullptr;
  bool started = false;
  std::string typed;  // what the program has yet to read
  std::size_t typed_at = 0;
  std::string session;
  int run_error = 0;
  std::array<char, 64> tail{};  // the last bytes written, to check where the program stands
  std::size_t tail_length = 0;
};
running now;

bool output_ends_with(std::string_view text) {
  return now.tail_length >= text.size() &&
         std::string_view(now.tail.data() + now.tail_length - text.size(), text.size()) == text;
}

// What the program reads next: the first panel, then at each question the answer and
// the next panel.
void type_more() {
  // The report shown last: the one before the first panel, or the cycle's at its question.
  const snapshot::state report = snapshot::of_program();
  if (!now.started) {
    if (!output_ends_with(texts::selection_prompt))
      throw std::logic_error("the program did not open its first panel");
    now.started = true;
  } else {
    if (!output_ends_with(texts::continue_prompt))
      throw std::logic_error("the program read where no question was asked");
    if (!now.passengers->end_cycle(report)) {
      now.typed += "n\n";
      return;
    }
    now.typed += texts::continue_answer;
    now.typed += '\n';
  }
  now.typed += now.passengers->panel(report);
}

}  // namespace

outcome run(const plan& p) {
  crowd passengers(p.passengers, p.cycle_limit, p.warm_up, p.capacity);
  now = running{};
  now.asked = &p;
  now.passengers = &passengers;
  console::open();
  controller_package::flags = 0;  // each run starts as a process would
  program::main();
  console::close();
  outcome done = passengers.take();
  done.session = std::move(now.session);
  done.run_error = now.run_error;
  return done;
}

std::string failure_text(const console::error& failure) {
  return "the program failed: " + std::string(console::name(failure.kind)) + " " +
         failure.message.data();
}

}  // namespace traffic

// The console as the traffic runs the program: its reads are what the passengers type,
// its output goes to the run's file if there is one, and its errors to standard error.
namespace console::platform {

void prepare() {}

bool input_is_regular_file() {
  return false;
}

ssize_t read_input(char* buffer, std::size_t size) {
  using traffic::now;
  if (now.typed_at == now.typed.size()) {
    now.typed.clear();
    now.typed_at = 0;
    traffic::type_more();
    if (now.asked->keep_session) now.session += now.typed;
  }
  const std::size_t count = std::min(size, now.typed.size() - now.typed_at);
  std::copy_n(now.typed.data() + now.typed_at, count, buffer);
  now.typed_at += count;
  return static_cast<ssize_t>(count);
}

ssize_t write_bytes(int descriptor, const char* bytes, std::size_t count) {
  using traffic::now;
  if (descriptor != standard_output) return ::write(descriptor, bytes, count);
  // Keep the last bytes, to know where the program stands when it reads.
  const std::size_t keep = std::min(count, now.tail.size());
  const std::size_t kept = std::min(now.tail_length, now.tail.size() - keep);
  std::memmove(now.tail.data(), now.tail.data() + now.tail_length - kept, kept);
  std::memcpy(now.tail.data() + kept, bytes + count - keep, keep);
  now.tail_length = kept + keep;
  if (now.asked->run_descriptor >= 0 && now.run_error == 0)
    now.run_error = cli::write_all(now.asked->run_descriptor, std::string_view(bytes, count));
  return static_cast<ssize_t>(count);
}

bool give_back_input(std::size_t /*count*/) {
  return false;
}

void hand_over_output() {}

}  // namespace console::platform
