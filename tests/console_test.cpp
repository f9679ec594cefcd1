/*
 * Fixes the exact bytes and error kinds that the console functions and the check helpers yield.
 * Most tests set the pending input with fixture::set_input, make the call inside fixture::run and
 * then look at the output and the failure it hands back. Successive get_char calls read on from
 * one another until set_input puts new text in place. The tests near the end swap descriptor 1 for
 * a broken pipe or let the process exit, so they restore the descriptor or run as death tests.
 */
#include "console/console.hpp"

#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>

#include "check/check.hpp"
#include "fixture.hpp"

namespace {

using console::error_kind;
using fixture::input_source;

TEST(ConsoleTest, PutIntegerRightJustifiesInTheField) {
  struct integer_case {
    std::int32_t value;
    std::int32_t width;
    const char* written;
  };
  // The width is a minimum, not a limit: -2147483648 has 11 characters and fills the field without
  // a blank, 12345 in a field of 3 is written whole, and a width of 0 or -3 adds no padding.
  const integer_case cases[] = {
      {0, 11, "          0"},
      {6, 11, "          6"},
      {-5, 11, "         -5"},
      {INT_MAX, 11, " 2147483647"},
      {INT_MIN, 11, "-2147483648"},
      {12345, 3, "12345"},
      {-7, 0, "-7"},
      {42, -3, "42"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const auto outcome = fixture::run([&] { console::put_integer(c.value, c.width); });
    EXPECT_EQ(outcome.output, c.written);
  }
}

TEST(ConsoleTest, PutIntegerWiderThanItsBufferAndInOtherBases) {
  const auto wide = fixture::run([] { console::put_integer(-3, 200); });
  // The minus sign counts towards the width, so 200 leaves 198 blanks before the two characters of
  // -3.
  EXPECT_EQ(wide.output, std::string(198, ' ') + "-3");
  // 255 is 15 * 16 + 15, hence two upper-case digits without a prefix, and three blanks fill the
  // field of 5.
  const auto hex = fixture::run([] { console::put_integer(255, 5, 16); });
  EXPECT_EQ(hex.output, "   FF");
  const auto bad_base = fixture::run([] { console::put_integer(1, 11, 17); });
  EXPECT_TRUE(bad_base.failed_with(error_kind::failed_check));
}

TEST(ConsoleTest, ImageOfIntegersAndEnumerations) {
  using namespace std::string_view_literals;
  // An integer image keeps a place for the sign: a blank when the value is zero or positive, a
  // minus otherwise. put_integer adds no such blank, as 12345 in a field of 3 shows.
  EXPECT_EQ(std::string_view(console::image(0)), " 0"sv);
  EXPECT_EQ(std::string_view(console::image(6)), " 6"sv);
  EXPECT_EQ(std::string_view(console::image(-1)), "-1"sv);
  EXPECT_EQ(std::string_view(console::image(INT_MAX)), " 2147483647"sv);
  EXPECT_EQ(std::string_view(console::image(INT_MIN)), "-2147483648"sv);
  using direction_package::direction_type;
  using door_package::door_type;
  using motor_package::motor_type;
  EXPECT_EQ(console::image(direction_type::UP), "UP");
  EXPECT_EQ(console::image(direction_type::DOWN), "DOWN");
  EXPECT_EQ(console::image(motor_type::WINDING), "WINDING");
  EXPECT_EQ(console::image(motor_type::UNWINDING), "UNWINDING");
  EXPECT_EQ(console::image(motor_type::STOPPED), "STOPPED");
  EXPECT_EQ(console::image(door_type::OPEN), "OPEN");
  EXPECT_EQ(console::image(door_type::HALF), "HALF");
  EXPECT_EQ(console::image(door_type::CLOSED), "CLOSED");
}

TEST(ConsoleTest, PutAndPutLine) {
  fixture::set_input("");
  EXPECT_EQ(fixture::run([] { console::put(""); }).output, "");
  EXPECT_EQ(fixture::run([] { console::put_line(); }).output, "\n");
  EXPECT_EQ(fixture::run([] { console::put_line("ab"); }).output, "ab\n");
  const std::string long_text(1000, 'x');
  EXPECT_EQ(fixture::run([&] { console::put_line(long_text); }).output, long_text + "\n");
  // Bytes above 0x7F have to pass through unchanged, even where they form no valid text.
  const std::string bytes = "\xC3\xA9\x80\xFF";
  EXPECT_EQ(fixture::run([&] { console::put(bytes); }).output, bytes);
}

TEST(ConsoleTest, CloseEndsOnlyAnUnfinishedLine) {
  struct close_case {
    const char* name;
    void (*write)();
    const char* written;
  };
  // An empty put writes no character, so it does not count as the start of a line, and close has
  // nothing to end.
  const close_case cases[] = {
      {"nothing written", [] {}, ""},
      {"after a prompt", [] { console::put(" Continue? "); }, " Continue? \n"},
      {"after a line", [] { console::put_line("done"); }, "done\n"},
      {"after an empty put", [] { console::put(""); }, ""},
      {"after a prompt and a line",
       [] {
         console::put("a");
         console::put_line();
       },
       "a\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The case before has closed the console, and closing it again would write nothing, so each
    // case starts afresh here.
    fixture::set_input("");
    const auto outcome = fixture::run([&] {
      c.write();
      console::close();
      console::close();  // a second close does nothing
    });
    EXPECT_EQ(outcome.output, c.written);
  }
}

TEST(ConsoleTest, GetCharSkipsLineFeedsButNotBlanks) {
  fixture::set_input("\n\n y\n");
  EXPECT_EQ(console::get_char(), ' ');
  EXPECT_EQ(console::get_char(), 'y');
  // A carriage return is delivered like any other character; only the line feed behind it is
  // dropped.
  fixture::set_input("y\r\n\tz");
  EXPECT_EQ(console::get_char(), 'y');
  EXPECT_EQ(console::get_char(), '\r');
  EXPECT_EQ(console::get_char(), '\t');
  EXPECT_EQ(console::get_char(), 'z');
  // Where char is signed this byte has the value -1, the usual value of EOF. It must still arrive
  // as a character and not as the end of input.
  fixture::set_input("\xFF");
  EXPECT_EQ(console::get_char(), '\xFF');
}

TEST(ConsoleTest, FormFeedIsSkippedOnlyFromARegularFile) {
  fixture::set_input("\f\fy", input_source::file);
  EXPECT_EQ(console::get_char(), 'y');
  fixture::set_input("\fy", input_source::pipe);
  EXPECT_EQ(console::get_char(), '\f');
  EXPECT_EQ(console::get_char(), 'y');
}

TEST(ConsoleTest, EndOfInputIsAnErrorAndStaysMet) {
  // Line feeds are skipped, so input made up of nothing else runs out in the same way as empty
  // input.
  for (const char* input : {"", "\n\n\n"}) {
    for (const auto source : {input_source::file, input_source::pipe}) {
      fixture::set_input(input, source);
      const auto outcome = fixture::run([] { console::get_char(); });
      EXPECT_TRUE(outcome.failed_with(error_kind::end_of_input));
      EXPECT_TRUE(outcome.message().starts_with("console.cpp:")) << outcome.message();
      // Meeting the end does not use it up: a second read raises the same error again.
      EXPECT_TRUE(fixture::run([] { console::get_char(); }).failed_with(error_kind::end_of_input));
    }
  }
}

TEST(ConsoleTest, ErrorKindsHaveFixedUpperCaseNames) {
  EXPECT_EQ(console::name(error_kind::end_of_input), "END_OF_INPUT_ERROR");
  EXPECT_EQ(console::name(error_kind::malformed_input), "MALFORMED_INPUT_ERROR");
  EXPECT_EQ(console::name(error_kind::device), "DEVICE_ERROR");
  EXPECT_EQ(console::name(error_kind::failed_check), "FAILED_CHECK_ERROR");
}

TEST(ConsoleTest, FailedCheckNamesTheBareFileAndIsCutAt200) {
  const auto short_one =
      fixture::run([] { check::fail("index check failed", "/some/where/elevator.cpp", 42); });
  ASSERT_TRUE(short_one.failed_with(error_kind::failed_check));
  EXPECT_EQ(short_one.message(), "elevator.cpp:42 index check failed");
  // The prefix "a.cpp:7 " takes 8 of the 200 characters, so 192 of the 300 letters remain.
  const std::string phrase(300, 'p');
  const auto long_one = fixture::run([&] { check::fail(phrase.c_str(), "a.cpp", 7); });
  EXPECT_EQ(long_one.message(), ("a.cpp:7 " + phrase).substr(0, 200));
}

TEST(ConsoleTest, CheckedArithmeticAndIndexing) {
  // Results exactly on the limits are allowed; one step past them raises.
  EXPECT_EQ(check::add(INT32_MAX - 1, 1), INT32_MAX);
  EXPECT_EQ(check::subtract(INT32_MIN + 1, 1), INT32_MIN);
  const auto over = fixture::run([] { (void)check::add(INT32_MAX, 1); });
  EXPECT_TRUE(over.failed_with(error_kind::failed_check));
  EXPECT_TRUE(over.message().ends_with(" overflow check failed")) << over.message();
  // The place in the message is that of the call, here this test file, so a failure points at the
  // faulty sum.
  EXPECT_TRUE(over.message().starts_with("console_test.cpp:")) << over.message();
  EXPECT_TRUE(fixture::run([] {
                (void)check::subtract(INT32_MIN, 1);
              }).failed_with(error_kind::failed_check));

  // Both bounds belong to the array: index 1 is the first element and index 6 the last.
  check::bool_array<1, 6> buttons;
  buttons.at(1) = true;
  buttons.at(6) = true;
  EXPECT_TRUE(buttons.elements.front() && buttons.elements.back());
  // 0 and 7 lie just outside the bounds. Taking the lower bound 1 from INT32_MIN would overflow,
  // yet that case too must end in the index message and not in the overflow one.
  for (const std::int32_t outside : {0, 7, -1, INT32_MIN}) {
    const auto outcome = fixture::run([&] { (void)buttons.at(outside); });
    EXPECT_TRUE(outcome.message().ends_with(" index check failed")) << outside;
  }
}

// Standard output a pipe whose reader has gone after the text was written.
struct vanished_reader {
  // Member initialisers run before the constructor body, so this copy still refers to the real
  // standard output.
  int saved = ::dup(1);
  explicit vanished_reader(const char* text) {
    fixture::set_input("");
    int ends[2];
    EXPECT_EQ(::pipe(ends), 0);
    ::dup2(ends[1], 1);
    ::close(ends[1]);
    // The text is written while the reader is still there, so this put succeeds. Once the read end
    // is closed, the next write fails with EPIPE, provided SIGPIPE is ignored; its default action
    // would end the process.
    console::put(text);
    ::close(ends[0]);
  }
  ~vanished_reader() {
    ::dup2(saved, 1);
    ::close(saved);
  }
};

TEST(ConsoleTest, FailingLineFeedOfTheCloseIsADeviceError) {
  // The error is kept outside the inner block so that the expectations run after the reader's
  // destructor has restored standard output. A report written earlier would go into the broken
  // pipe.
  std::optional<console::error> failure;
  {
    const vanished_reader reader(" Continue? ");
    try {
      console::close();
    } catch (const console::error& raised) {
      failure = raised;
    }
    console::close();  // closed already: nothing more to write, nothing raised
  }
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->kind, error_kind::device);
  EXPECT_STREQ(failure->message.data(), "Broken pipe");
}

TEST(ConsoleDeathTest, FailingLineFeedDuringTheFatalEndStillReportsTheFirstError) {
  const auto fatal_with_vanished_reader = [] {
    // EXPECT_EXIT runs this in a child process, so the swapped descriptor does not touch the
    // parent's output.
    const vanished_reader reader("Please enter your selection? ");
    // Closing fails here with a device error of its own; the report must still name
    // END_OF_INPUT_ERROR, the error that was passed in.
    console::fatal_end(console::error{error_kind::end_of_input, {'x', '\0'}});
  };
  EXPECT_EXIT(fatal_with_vanished_reader(), testing::ExitedWithCode(1),
              "^\nraised END_OF_INPUT_ERROR : x\n$");
}

// The fatal end closes the console, then reports on standard error and exits with 1.
TEST(ConsoleDeathTest, FatalEndEndsThePromptLineThenReports) {
  const auto fatal_after_prompt = [] {
    fixture::set_input("");
    console::put("Please enter your selection? ");
    console::error failure{error_kind::device, {}};
    // Both carriage returns are left out of the report, which reads "Broken pipe".
    std::snprintf(failure.message.data(), failure.message.size(), "Broken\r pipe\r");
    console::fatal_end(failure);
  };
  EXPECT_EXIT(fatal_after_prompt(), testing::ExitedWithCode(1),
              "^\nraised DEVICE_ERROR : Broken pipe\n$");
  // With an empty message the separator " : " is dropped as well.
  const auto fatal_without_message = [] {
    console::fatal_end(console::error{error_kind::end_of_input, {}});
  };
  EXPECT_EXIT(fatal_without_message(), testing::ExitedWithCode(1),
              "^\nraised END_OF_INPUT_ERROR\n$");
}

}  // namespace
