// The rule elevator-trace --why names for every cycle is the rule the program's own
// controller chose in that cycle: generated sessions run in-process through the program's
// main loop, its choice noted before each controller step, and the output read back.

#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actors/elevator_package.hpp"
#include "actors/user_package.hpp"
#include "console/console.hpp"
#include "control/controller_package.hpp"
#include "model/elevator.hpp"
#include "model/texts.hpp"
#include "process.hpp"
#include "reader.hpp"

namespace {

using controller_package::rule;

// A file in memory holding the bytes, at its start.
int memory_file(const std::string& bytes) {
  const int file = ::memfd_create("why_test", 0);
  EXPECT_EQ(::write(file, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ::lseek(file, 0, SEEK_SET);
  return file;
}

// The program's main loop on the input, with the controller's choice noted before each
// of its steps; what it wrote comes back in `output`.
std::vector<rule> run_noting_rules(const std::string& input, std::string& output) {
  const int saved_input = ::dup(0);
  const int saved_output = ::dup(1);
  const int in = memory_file(input);
  const int out = memory_file("");
  ::dup2(in, 0);
  ::dup2(out, 1);
  std::vector<rule> chosen;
  console::open();
  controller_package::door_closing = false;  // as at process start
  try {
    char answer = texts::continue_answer;
    elevator::initialisation();
    elevator::put();
    while (answer == texts::continue_answer) {
      user_package::user();
      chosen.push_back(controller_package::choose());
      controller_package::controller();
      elevator_package::cabin();
      elevator::put();
      console::put(texts::continue_prompt);
      answer = console::get_char();
    }
    console::close();
  } catch (const console::error&) {
    console::close();  // the fatal end's close, without its report
  }
  ::dup2(saved_input, 0);
  ::dup2(saved_output, 1);
  ::close(saved_input);
  ::close(saved_output);
  output.resize(static_cast<std::size_t>(::lseek(out, 0, SEEK_END)));
  ::lseek(out, 0, SEEK_SET);
  EXPECT_EQ(::read(out, output.data(), output.size()), static_cast<ssize_t>(output.size()));
  ::close(in);
  ::close(out);
  return chosen;
}

TEST(WhyTest, TheRuleNamedForEveryCycleIsTheControllersChoice) {
  int cycles = 0;
  for (int seed = 1; seed <= 200; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::vector<std::string> arguments = {std::to_string(10 + seed % 50), std::to_string(seed)};
    if (seed % 2 == 0) arguments.insert(arguments.begin(), "--keep-to-restriction");
    std::string session = process::run_program(SESSION_BINARY, arguments, "").output;
    if (seed % 5 == 0) session.resize(session.size() * 7 / 10);  // ends in a panel
    if (seed % 7 == 0) session.insert(0, "e\ny\nu\n16#F:\n");    // a malformed number
    std::string output;
    const std::vector<rule> chosen = run_noting_rules(session, output);
    const trace::run r = trace::read_run(output, {.keep_steps = true});
    ASSERT_EQ(r.steps.size(), chosen.size());
    for (std::size_t index = 0; index < chosen.size(); ++index) {
      EXPECT_EQ(r.steps[index].cycle, static_cast<std::int64_t>(index) + 1);
      EXPECT_EQ(r.steps[index].fired, chosen[index]) << "cycle " << index + 1;
    }
    cycles += static_cast<int>(chosen.size());
  }
  EXPECT_GT(cycles, 5000);
}

}  // namespace
