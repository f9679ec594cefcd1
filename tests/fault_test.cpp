// The real binary when its input ends anywhere or is huge.

#include <gtest/gtest.h>

#include <string>

#include "process.hpp"

namespace {

using process::input_kind;
using process::run_elevator;
using process::run_result;

bool is_end_of_input_report(const std::string& errors) {
  const std::string start = "\nraised END_OF_INPUT_ERROR : console.cpp:";
  return errors.starts_with(start) && errors.ends_with("\n") &&
         errors.find_first_not_of("0123456789", start.size()) == errors.size() - 1;
}

// A session cut after every byte: the program ends as it would have there, and what it
// wrote is what the whole session writes up to that point, with the line it was waiting
// on ended by the close.
TEST(FaultTest, InputThatEndsAnywhere) {
  const std::string whole = process::read_file(SESSIONS_DIR "/round_trip.in");
  const run_result full_run = run_elevator(whole);
  ASSERT_EQ(full_run.status, 0);
  const std::string& everything = full_run.output;
  const std::size_t answer_n = whole.rfind('n');
  std::size_t previous_length = 0;
  for (std::size_t cut = 0; cut < whole.size(); ++cut) {
    SCOPED_TRACE(testing::Message() << "cut after " << cut << " bytes");
    const run_result result = run_elevator(whole.substr(0, cut));
    std::string written = result.output;
    if (cut > answer_n) {
      EXPECT_EQ(result.status, 0);
      EXPECT_EQ(result.errors, "");
      EXPECT_EQ(written, everything);
      continue;
    }
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(is_end_of_input_report(result.errors)) << result.errors;
    ASSERT_TRUE(written.ends_with("\n"));
    if (!everything.starts_with(written)) {
      written.pop_back();  // the close's line feed after an unfinished line
      EXPECT_FALSE(written.ends_with("\n"));
    }
    EXPECT_TRUE(everything.starts_with(written));
    EXPECT_GE(written.size(), previous_length);
    previous_length = written.size();
  }
}

// Huge inputs pass through a buffer of fixed size: the memory stays small and the run
// ends as the input says.
TEST(FaultTest, HugeInputsInConstantMemory) {
  constexpr std::size_t huge = 100'000'000;
  struct huge_case {
    const char* name;
    std::string head;
    char filler;
    std::string tail;
    int status;
  };
  const huge_case cases[] = {
      {"line feeds at the selection", "", '\n', "e\nn\n", 0},
      {"blanks before a button number", "f", ' ', "3\ne\nn\n", 0},
      {"a literal of a hundred million digits", "f\n", '0', "3\ne\nn\n", 0},
      {"a literal too large by far", "f\n1", '0', "\n", 1},
      {"line feeds and then the end", "", '\n', "", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const run_result result = run_elevator(
        c.head,
        {.input = input_kind::pipe, .filler_count = huge, .filler = c.filler, .tail = c.tail});
    EXPECT_EQ(result.status, c.status) << result.errors;
    if (c.status == 0) {
      EXPECT_TRUE(result.output.ends_with(" Continue? \n"));
      EXPECT_EQ(
          result.output.find("=User= Presses FLOOR button           3\n") != std::string::npos,
          c.head.starts_with("f"));
    }
    // Far below the input's size; the sanitizers' own memory is counted too.
    EXPECT_LT(result.peak_memory_kib, 64 * 1024);
    std::printf("%s: peak memory %ld KiB\n", c.name, result.peak_memory_kib);
  }
}

// Under any memory limit at which the program starts and runs, every fatal end still
// writes its report and ends with status 1: the way to the fatal end needs no memory.
// The limits are tried from where nothing starts up to where everything does.
TEST(FaultTest, FatalEndsUnderEveryMemoryLimit) {
  if (process::running_under_a_sanitizer)
    GTEST_SKIP() << "the sanitizers map more than any such limit";
  struct fatal_case {
    const char* input;
    const char* report_start;
  };
  const fatal_case cases[] = {
      {"", "\nraised END_OF_INPUT_ERROR : console.cpp:"},
      {"f\n1__0\n", "\nraised MALFORMED_INPUT_ERROR : get_integer.cpp:"},
  };
  int limits_that_ran = 0;
  for (std::size_t kib = 512; kib <= 16384; kib += 16) {
    const process::run_options limited{.memory_limit = kib << 10U};
    if (run_elevator("e\nn\n", limited).status != 0) continue;
    ++limits_that_ran;
    for (const fatal_case& c : cases) {
      SCOPED_TRACE(testing::Message() << kib << " KiB, input \"" << c.input << "\"");
      const run_result result = run_elevator(c.input, limited);
      EXPECT_EQ(result.signal_number, 0);
      EXPECT_EQ(result.status, 1);
      EXPECT_TRUE(result.errors.starts_with(c.report_start)) << result.errors;
    }
  }
  EXPECT_GT(limits_that_ran, 0);
}

}  // namespace
