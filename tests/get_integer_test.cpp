/*
 * Checks console::get_integer on real standard input: the value or error each literal gives, and
 * which characters are left for the next read. The tables of cases go through expect_reads, which
 * sets the input, reads one number under capture and then drains the rest. The last tests cover
 * the end of input, form feeds and the push-back shared with get_char.
 */
#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>

#include "console/console.hpp"
#include "fixture.hpp"

namespace {

using console::error_kind;
using fixture::input_source;

// What the reads after get_integer see: every character up to the end of input, with
// the line feeds that get_char skips left out.
std::string rest_of_input() {
  // Each character is read in a run of its own, so the error that ends the loop leaves the
  // characters before it in place.
  std::string rest;
  for (;;) {
    const auto outcome = fixture::run([&] { rest += console::get_char(); });
    if (outcome.failure) return rest;
  }
}

// For example, "12abc\n" with 12 and "abc" says that reading stops at the 'a' and that the final
// line feed does not show.
struct literal_case {
  std::string input;
  std::optional<std::int32_t> value;  // none: the malformed-input error
  std::string left;                   // as the next reads see it: line feeds left out
};

void expect_reads(const literal_case& c, input_source source = input_source::file) {
  SCOPED_TRACE(testing::Message() << '"' << c.input << '"');
  fixture::set_input(c.input, source);
  std::int32_t value = 0;
  const auto outcome = fixture::run([&] { value = console::get_integer(); });
  if (c.value) {
    EXPECT_FALSE(outcome.failure) << outcome.message();
    EXPECT_EQ(value, *c.value);
  } else {
    EXPECT_TRUE(outcome.failed_with(error_kind::malformed_input));
    // The message starts with the source file that raised the error, so a malformed-input error
    // from elsewhere does not pass.
    EXPECT_TRUE(outcome.message().starts_with("get_integer.cpp:")) << outcome.message();
  }
  EXPECT_EQ(outcome.output, "");
  // Checked after a failure too: a malformed literal also has a fixed place where reading stops.
  EXPECT_EQ(rest_of_input(), c.left);
}

TEST(GetIntegerTest, ReadsEveryFormOfLiteral) {
  // The exponent scales by the literal's own base: 3#12#e2 is 5 * 9 = 45, and 2#1#E3 is 1 * 8.
  // Colons may stand for both number signs, so 8:17: is 8 + 7 = 15. 2#1#E31 is 2147483648, one
  // above INT_MAX, yet with a minus sign it is INT_MIN: the range check has to take the sign into
  // account.
  const literal_case cases[] = {
      {"42\n", 42, ""},
      {"  \t42\n", 42, ""},
      {"\n\n7\n", 7, ""},
      {"-3\n", -3, ""},
      {"+3\n", 3, ""},
      {"007\n", 7, ""},
      {"1_000\n", 1000, ""},
      {"12abc\n", 12, "abc"},
      {"3 e\n", 3, " e"},
      {"5\r\n", 5, "\r"},
      {"1E3\n", 1000, ""},
      {"1e+2\n", 100, ""},
      {"16#FF#\n", 255, ""},
      {"16#ff#\n", 255, ""},
      {"8:17:\n", 15, ""},
      {"2#1#E3\n", 8, ""},
      {"2147483647\n", INT_MAX, ""},
      {"-2147483648\n", INT_MIN, ""},
      {"0E9\n", 0, ""},
      {"5", 5, ""},
      // An underscore may follow any extended digit, and the exponent is never wrapped.
      {"16#F_F#\n", 255, ""},
      {"16#a_b_c#x", 0xABC, "x"},
      {"0E4294967296\n", 0, ""},
      {"2#1#E31\n", std::nullopt, ""},
      {"-2#1#E31\n", INT_MIN, ""},
      {"16#7FFF_FFFF#\n", INT_MAX, ""},
      {"-0\n", 0, ""},
      {"3#12#e2\n", 45, ""},
      {"1E0\n", 1, ""},
      {"2#1#e0x", 1, "x"},
  };
  for (const auto& c : cases)
    expect_reads(c);
}

TEST(GetIntegerTest, MalformedLiteralsAreConsumedAllTheSame) {
  // What is left shows where reading gave up: 1__0 stops at the second underscore, and 16#FF: at a
  // closing mark unlike the opening one. A base outside 2 to 16, or a value out of range, fails
  // only after the whole literal is consumed. An exponent of 4294967296 is 2 to the 32nd: wrapped
  // to 32 bits it would be 0, and 1E4294967296 would wrongly give 1.
  const literal_case cases[] = {
      {"3e\n", std::nullopt, ""},         {"1E-2\n", std::nullopt, ""},
      {"1_\n", std::nullopt, ""},         {"1__0\n", std::nullopt, "_0"},
      {"16#FF\n", std::nullopt, ""},      {"16#FF:\n", std::nullopt, ":"},
      {"12#\n", std::nullopt, ""},        {"17#1#\n", std::nullopt, ""},
      {"8#9#\n", std::nullopt, ""},       {"2147483648\n", std::nullopt, ""},
      {"1E10\n", std::nullopt, ""},       {"-\n", std::nullopt, ""},
      {"--5\n", std::nullopt, "-5"},      {"- 5\n", std::nullopt, " 5"},
      {"abc\n", std::nullopt, "abc"},     {"1E4294967296\n", std::nullopt, ""},
      {"4294967296\n", std::nullopt, ""}, {"-2147483649\n", std::nullopt, ""},
      {"1#0#\n", std::nullopt, ""},       {"0#0#\n", std::nullopt, ""},
      {"12##E3x", std::nullopt, "x"},     {"16#_1#\n", std::nullopt, "_1#"},
      {"16#1_#\n", std::nullopt, ""},     {"16#1__2#\n", std::nullopt, "_2#"},
      {"10#1#E\n", std::nullopt, ""},     {"1e+\n", std::nullopt, ""},
      {"1e5_\n", std::nullopt, ""},       {"99999999999999999999#1#\n", std::nullopt, ""},
      {"3e\x01", std::nullopt, "\x01"},   {"+", std::nullopt, ""},
      {"#5", std::nullopt, "#5"},
  };
  for (const auto& c : cases)
    expect_reads(c);
}

TEST(GetIntegerTest, LongLiteralsGiveTheValueOfTheWholeLiteral) {
  // Leading zeros do not count towards the range, in the number or in the exponent: 1E, 400 zeros
  // and a 9 is still 1000000000, while 300 nines are too large.
  const literal_case cases[] = {
      {std::string(299, '0') + "7\n", 7, ""},
      // A long literal is read whole: the digits past the 255th count like any other, so
      // this is 12, not 2.
      {std::string(254, '0') + "12\n", 12, ""},
      {std::string(1000, '0') + "2147483647\n", INT_MAX, ""},
      {"-" + std::string(5000, '0') + "2147483648x", INT_MIN, "x"},
      {std::string(300, '9') + "\n", std::nullopt, ""},
      {"16#" + std::string(400, '0') + "F#\n", 15, ""},
      {"1E" + std::string(400, '0') + "9\n", 1000000000, ""},
      {"1" + std::string(255, '0') + "\n", std::nullopt, ""},
  };
  for (const auto& c : cases)
    expect_reads(c);
}

TEST(GetIntegerTest, EndOfInputOnlyInTheSkip) {
  // These inputs end before a literal has begun. A lone "+", in the malformed cases above, has
  // begun one and so gives the other error.
  for (const char* input : {"", "\n \n", " \t "}) {
    fixture::set_input(input);
    const auto outcome = fixture::run([] { (void)console::get_integer(); });
    EXPECT_TRUE(outcome.failed_with(error_kind::end_of_input)) << '"' << input << '"';
  }
}

TEST(GetIntegerTest, FormFeedBeforeANumberIsSkippedOnlyFromAFile) {
  expect_reads({"\f7\n", 7, ""}, input_source::file);
  // From a pipe the form feed is no blank: it stops the read and stays in the input, while the
  // space before it in the next case is consumed.
  expect_reads({"\f7\n", std::nullopt, "\f7"}, input_source::pipe);
  expect_reads({" \f7\n", std::nullopt, "\f7"}, input_source::pipe);
}

TEST(GetIntegerTest, PushBackIsSharedWithGetChar) {
  // The space after the 3 has to be looked at to know that the number is over, and must then come
  // back from get_char. The line feed after the 5 does not, as get_char skips it and gives 'f'.
  fixture::set_input("5\nf 3 e\n");
  EXPECT_EQ(console::get_integer(), 5);
  EXPECT_EQ(console::get_char(), 'f');
  EXPECT_EQ(console::get_integer(), 3);
  EXPECT_EQ(console::get_char(), ' ');
  EXPECT_EQ(console::get_char(), 'e');
}

}  // namespace
