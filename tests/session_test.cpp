// The real binary on golden sessions and on failing streams.
//
// A golden session is a pair of files in sessions/: NAME.in, the bytes of standard input,
// and NAME.out, the bytes expected on standard output. NAME.err, when present, holds the
// fatal error report expected on standard error and makes the expected status 1;
// without it standard error must stay empty and the status be 0. Each session runs with
// its input from a regular file and from a pipe, unless its name ends in .file or .pipe,
// which keeps it to that one kind of input. In NAME.err, {line} stands for the line
// number of a source position, which moves whenever the source is edited.
//
// elevator-variant with the program's own rules, as elevator-verify --print-rules writes
// them, runs every session too, and on the terminal: it must be elevator byte for byte.

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "process.hpp"
#include "reports.hpp"
#include "rules_file.hpp"

namespace {

namespace fs = std::filesystem;
using process::input_kind;
using process::output_kind;
using process::read_file;
using process::run_elevator;
using process::run_options;
using process::run_result;

// --- Golden sessions ------------------------------------------------------------------

struct session {
  std::string name;
  fs::path base;  // the path without .in
  input_kind input;
};

std::vector<session> golden_sessions() {
  std::vector<session> sessions;
  for (const auto& entry : fs::directory_iterator(SESSIONS_DIR)) {
    if (entry.path().extension() != ".in") continue;
    const fs::path base = entry.path().parent_path() / entry.path().stem();
    const std::string stem = base.filename().string();
    const bool file_only = stem.ends_with(".file");
    const bool pipe_only = stem.ends_with(".pipe");
    if (!pipe_only) sessions.push_back({stem + " from a file", base, input_kind::file});
    if (!file_only) sessions.push_back({stem + " from a pipe", base, input_kind::pipe});
  }
  std::sort(sessions.begin(), sessions.end(),
            [](const session& a, const session& b) { return a.name < b.name; });
  return sessions;
}

void PrintTo(const session& s, std::ostream* stream) {
  *stream << s.name;
}

// True when the report is the expected one, with digits where it says {line}.
bool matches_report(const std::string& report, const std::string& expected) {
  const std::string placeholder = "{line}";
  std::size_t at = 0;
  std::size_t from = 0;
  for (std::size_t found = expected.find(placeholder); found != std::string::npos;
       found = expected.find(placeholder, from)) {
    const std::string literal = expected.substr(from, found - from);
    if (report.compare(at, literal.size(), literal) != 0) return false;
    at += literal.size();
    const std::size_t digits = report.find_first_not_of("0123456789", at);
    if (digits == at || digits == std::string::npos) return false;
    at = digits;
    from = found + placeholder.size();
  }
  return report.substr(at) == expected.substr(from);
}

// The program's own rules as a file, written once.
const std::string& own_rules_file() {
  static const std::string path = [] {
    std::string file = process::own_folder() + "own.rules";
    process::write_file(file, rules_file::print(rule_table::program_rows));
    return file;
  }();
  return path;
}

class SessionTest : public testing::TestWithParam<session> {};

TEST_P(SessionTest, MatchesItsGoldenFiles) {
  const session& s = GetParam();
  const fs::path err_path = fs::path(s.base.string() + ".err");
  const bool fails = fs::exists(err_path);
  const run_result result = run_elevator(read_file(s.base.string() + ".in"), {.input = s.input});
  EXPECT_EQ(result.output, read_file(s.base.string() + ".out"));
  if (fails) {
    EXPECT_TRUE(matches_report(result.errors, read_file(err_path)))
        << "standard error: " << testing::PrintToString(result.errors);
  } else {
    EXPECT_EQ(result.errors, "");
  }
  EXPECT_EQ(result.status, fails ? 1 : 0);

  // The variant with the program's rules: the same bytes, status and rest of the file.
  const run_result variant = process::run_program(
      VARIANT_BINARY, {own_rules_file()}, read_file(s.base.string() + ".in"), {.input = s.input});
  EXPECT_EQ(variant.output, result.output);
  EXPECT_EQ(variant.errors, result.errors);
  EXPECT_EQ(variant.status, result.status);
  EXPECT_EQ(variant.rest_of_input, result.rest_of_input);
}

std::string test_name(const testing::TestParamInfo<session>& info) {
  std::string name = info.param.name;
  std::replace_if(
      name.begin(), name.end(),
      [](char c) { return std::isalnum(static_cast<unsigned char>(c)) == 0; }, '_');
  return name;
}

INSTANTIATE_TEST_SUITE_P(Golden, SessionTest, testing::ValuesIn(golden_sessions()), test_name);

// --- Failing streams ------------------------------------------------------------------

// A stream that fails ends the program with the device error and the system's reason.
TEST(StreamTest, FailingStreamsAreDeviceErrors) {
  struct stream_case {
    const char* name = nullptr;
    run_options options;
    const char* reason = nullptr;
  };
  const stream_case cases[] = {
      {"output to a full device", {.output = output_kind::dev_full}, "No space left on device"},
      {"output closed", {.output = output_kind::closed}, "Bad file descriptor"},
      {"input closed", {.input = input_kind::closed}, "Bad file descriptor"},
      {"input a directory", {.input = input_kind::directory}, "Is a directory"},
      // A file that reaches its size limit is a failed write, not a death by signal.
      {"output over the file size limit", {.file_size_limit = 100}, "File too large"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const run_result result = run_elevator("e\nn\n", c.options);
    EXPECT_EQ(result.signal_number, 0);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.errors, std::string("\nraised DEVICE_ERROR : ") + c.reason + "\n");
    if (c.options.input != input_kind::file) {
      // The prompt waiting for its answer is ended by the close.
      EXPECT_TRUE(result.output.ends_with("Please enter your selection? \n")) << result.output;
    }
    if (c.options.file_size_limit > 0) {
      EXPECT_EQ(result.output, reports::initial.substr(0, c.options.file_size_limit));
    }
  }
}

// From a regular file the program consumes only what it reads; the rest, and a byte that
// ended a literal, are left for whatever reads the file next.
TEST(StreamTest, TheRestOfAFileIsLeftForTheNextReader) {
  const std::string long_rest(100000, 'x');
  // A run longer than what it leaves, with room for everything it writes but the close's
  // line feed, which then fails.
  const std::string three_cycles = "e\ny\ne\ny\ne\nn\nnext\n";
  const std::size_t all_but_the_last_line_feed = run_elevator(three_cycles).output.size() - 1;
  struct rest_case {
    const char* name;
    std::string input;
    int status;
    std::string rest;
    process::run_options options{};
  };
  const rest_case cases[] = {
      {"normal end", "e\nn\nnext program\n", 0, "\nnext program\n"},
      {"normal end with a long rest", "e\nnz" + long_rest, 0, "z" + long_rest},
      {"after a literal", "f\n3\ne\nn", 0, ""},
      {"a malformed literal", "f\n--5\nmore", 1, "-5\nmore"},
      {"a literal ended by a letter", "u\n2x\ne\nn\n", 0, "\n"},
      {"end of input", "e\n\n", 1, ""},
      {"the close's line feed fails, and the fatal end closes again",
       three_cycles,
       1,
       "\nnext\n",
       {.file_size_limit = all_but_the_last_line_feed}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const run_result result = run_elevator(c.input, c.options);
    EXPECT_EQ(result.status, c.status) << result.errors;
    EXPECT_EQ(result.rest_of_input, c.rest);
  }
}

TEST(StreamTest, ReaderThatGoesAwayIsADeviceErrorNotASignal) {
  // A long session, so that the program is still writing when the reader leaves.
  std::string input;
  for (int cycle = 0; cycle < 2000; ++cycle)
    input += "e\ny\n";
  for (const std::size_t keeps : {0UL, 1UL, 100UL, 4096UL, 70000UL}) {
    SCOPED_TRACE(keeps);
    const run_result result =
        run_elevator(input, {.output = output_kind::pipe_closed_after, .reader_keeps = keeps});
    EXPECT_EQ(result.signal_number, 0);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.errors, "\nraised DEVICE_ERROR : Broken pipe\n");
    EXPECT_EQ(result.output.size(), keeps);
    EXPECT_TRUE(reports::initial.starts_with(result.output.substr(0, reports::initial.size())));
  }
}

// --- A pseudo-terminal ----------------------------------------------------------------

// The program on a pseudo-terminal, driven as a person would: wait for a prompt to show,
// then type.
struct terminal {
  int controller = -1;
  pid_t child = ::forkpty(&controller, nullptr, nullptr, nullptr);
  std::string screen;  // everything the terminal has shown, echo included

  // The program, and its one argument if any.
  explicit terminal(const char* program, const char* argument = nullptr) {
    if (child == 0) {
      ::execl(program, program, argument, static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }

  // Reads until the screen ends with the text; false if it does not show within a while.
  bool wait_for(const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!screen.ends_with(text)) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      pollfd ready{controller, POLLIN, 0};
      if (::poll(&ready, 1, 100) <= 0) continue;
      char buffer[4096];
      const ssize_t n = ::read(controller, buffer, sizeof buffer);
      if (n <= 0) return false;
      screen.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
  }

  void type(const std::string& keys) const {
    EXPECT_EQ(::write(controller, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

  // Reads the rest of the screen and the exit status.
  int finish() {
    char buffer[4096];
    for (;;) {
      pollfd ready{controller, POLLIN, 0};
      if (::poll(&ready, 1, 10000) <= 0) break;
      const ssize_t n = ::read(controller, buffer, sizeof buffer);
      if (n <= 0) break;  // EIO once the program has gone
      screen.append(buffer, static_cast<std::size_t>(n));
    }
    int wait_status = 0;
    ::waitpid(child, &wait_status, 0);
    ::close(controller);
    return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
  }
};

// The terminal turns every line feed the program writes into a carriage return and a
// line feed.
std::string on_screen(const std::string& text) {
  std::string shown;
  for (const char c : text)
    shown += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return shown;
}

const std::string menu =
    "=== Control Panel ===\n"
    "(f) Press a Floor button\n"
    "(u) Press an Up button\n"
    "(d) Press a Down button\n"
    "(e) End user input\n"
    "======================\n"
    "Please enter your selection? ";

const std::string floor_button_3_pressed =
    "=User= Presses FLOOR button           3\n"
    "** System status **\n"
    "Floor ->  0, Motor -> STOPPED, Direction -> UP, Door -> OPEN\n"
    "Enabled floor buttons ->           3,\n"
    "Enabled up buttons -> \n"
    "Enabled down buttons -> \n"
    "*******************\n";

// Sessions typed at a terminal as a person would: each key waits for the prompt before
// it, and the screen, echo included, is what a person sees.
TEST(TerminalTest, SessionsTypedAtATerminal) {
  enum class match : std::uint8_t { whole, start, end, pattern };
  struct typed {
    std::string keys;
    std::string then_shown;  // what the screen ends with before the next keys
  };
  struct terminal_case {
    const char* name;
    std::vector<typed> steps;
    std::string last_keys;
    int status;
    match how;
    std::string screen;  // after the initial report and menu; as a pattern, the end
  };
  const std::string selection = "Please enter your selection? ";
  const terminal_case cases[] = {
      {"every prompt shows before the program waits",
       {{"f\n", "f\r\n    Which floor button? "}, {"3\n", on_screen(menu)}, {"e\n", " Continue? "}},
       "n\n",
       0,
       match::whole,
       on_screen("f\n    Which floor button? 3\n" + floor_button_3_pressed + menu + "e\n" +
                 "=Controller= Door closes from Open to Half\n"
                 "** System status **\n"
                 "Floor ->  0, Motor -> STOPPED, Direction -> UP, Door -> HALF\n"
                 "Enabled floor buttons ->           3,\n"
                 "Enabled up buttons -> \n"
                 "Enabled down buttons -> \n"
                 "*******************\n"
                 " Continue? n\n"
                 // The close ends the line the program began; the echo already ended it.
                 "\n")},
      {"the control panel's refusals",
       {{"f\n", "    Which floor button? "},
        {"3\n", selection},
        {"f\n", "    Which floor button? "},
        {"3\n", selection},
        {"d\n", "    Which down button? "},
        {"0\n", selection},
        {"e\n", " Continue? "}},
       "n\n",
       0,
       match::start,
       on_screen("f\n    Which floor button? 3\n" + floor_button_3_pressed + menu +
                 "f\n    Which floor button? 3\n" + " Floor button is already pressed \n" + menu +
                 "d\n    Which down button? 0\n" + "Invalid down button\n" + menu + "e\n")},
      {"a form feed is an answer",
       {{"e\n", " Continue? "}},
       "\f\n",
       0,
       match::end,
       " Continue? ^L\r\n\r\n"},
      {"the end of input at the question",
       {{"e\n", " Continue? "}},
       "\x04",  // end of file typed at the start of a line
       1,
       match::pattern,
       " Continue\\? \r\n\r\nraised END_OF_INPUT_ERROR : console\\.cpp:[0-9]+\r\n"},
  };
  const std::string start = on_screen(reports::initial + menu);
  const std::string& rules = own_rules_file();
  for (const bool variant : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (variant ? ", elevator-variant" : ""));
      terminal t = variant ? terminal(VARIANT_BINARY, rules.c_str()) : terminal(ELEVATOR_BINARY);
      ASSERT_TRUE(t.wait_for(start));
      for (const typed& step : c.steps) {
        t.type(step.keys);
        ASSERT_TRUE(t.wait_for(step.then_shown)) << t.screen;
      }
      t.type(c.last_keys);
      EXPECT_EQ(t.finish(), c.status);
      ASSERT_TRUE(t.screen.starts_with(start));
      const std::string after = t.screen.substr(start.size());
      switch (c.how) {
        case match::whole: EXPECT_EQ(after, c.screen); break;
        case match::start: EXPECT_TRUE(after.starts_with(c.screen)) << after; break;
        case match::end: EXPECT_TRUE(after.ends_with(c.screen)) << after; break;
        case match::pattern:
          EXPECT_TRUE(std::regex_search(after, std::regex(c.screen + "$"))) << after;
          break;
      }
    }
  }
}

}  // namespace
