#include "console/console.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "check/check.hpp"
#include "console/input.hpp"
#include "console/platform.hpp"
#include "console/system_error.hpp"

namespace console {

namespace {

using platform::standard_error;
using platform::standard_input;
using platform::standard_output;

// True when standard input is a regular file; it only changes how a form feed is read.
bool input_is_regular_file = false;
// Characters written since the last line end, plus 1.
std::int64_t output_column = 1;
// Set by the first close; later closes do nothing.
bool is_closed = false;
// Set by end_where_raised: a raised error goes to fatal_end instead of being thrown.
bool errors_end_where_raised = false;

// Standard input is read a buffer at a time. The byte last read is still in the buffer,
// which gives the one byte of push-back.
std::array<char, 65536> input_buffer;
std::size_t input_next = 0;
std::size_t input_end = 0;
// The end of input, once met, stays met.
bool input_has_ended = false;

// put_line hands a text of up to this length and its line feed to the system in one write.
constexpr std::size_t line_limit = 512;
std::array<char, line_limit + 1> line_buffer;

[[noreturn]] void raise_device_error(int error_number) {
  error failure{error_kind::device, {}};
  const char* description = system_error_description(error_number);
  if (description != nullptr) {
    std::snprintf(failure.message.data(), failure.message.size(), "%s", description);
  } else {
    std::snprintf(failure.message.data(), failure.message.size(), "errno = %d", error_number);
  }
  raise(failure);
}

// Writes all the bytes, resuming after a partial write; the errno of a failed write, or 0.
int write_all(int descriptor, const char* bytes, std::size_t count) {
  while (count > 0) {
    const ssize_t written = platform::write_bytes(descriptor, bytes, count);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes += written;
    count -= static_cast<std::size_t>(written);
  }
  return 0;
}

void write_output(const char* bytes, std::size_t count) {
  const int error_number = write_all(standard_output, bytes, count);
  if (error_number != 0) raise_device_error(error_number);
}

// Writes part of the fatal error report a byte at a time, leaving carriage returns out.
// Nothing can be done about a failing standard error, so its failures are not looked at.
void report(std::string_view text) {
  for (const char character : text) {
    if (character != '\r') (void)write_all(standard_error, &character, 1);
  }
}

// A regular file gets back the bytes read ahead and not consumed (the byte pushed back
// among them), so that whatever reads the file next starts just after the last byte the
// program used. Pipes and terminals cannot take bytes back.
void give_back_unread_input() {
  if (!input_is_regular_file || input_next == input_end) return;
  if (platform::give_back_input(input_end - input_next)) input_next = input_end;
}

// Ends an unfinished output line. During a fatal end a failure of that line feed is
// left unreported, so that the report of the first error still goes out.
void close_console(bool report_failure) {
  give_back_unread_input();
  if (is_closed) return;
  is_closed = true;
  if (output_column == 1) return;
  output_column = 1;
  const int error_number = write_all(standard_output, "\n", 1);
  if (error_number != 0 && report_failure) raise_device_error(error_number);
}

}  // namespace

namespace input {

int read_byte() {
  if (input_next == input_end) {
    if (input_has_ended) return end_of_input;
    ssize_t got = 0;
    do {
      got = platform::read_input(input_buffer.data(), input_buffer.size());
    } while (got < 0 && errno == EINTR);
    if (got < 0) raise_device_error(errno);
    if (got == 0) {
      input_has_ended = true;
      return end_of_input;
    }
    input_next = 0;
    input_end = static_cast<std::size_t>(got);
  }
  return static_cast<unsigned char>(input_buffer[input_next++]);
}

void push_back(int byte) {
  if (byte != end_of_input) --input_next;
}

}  // namespace input

std::string_view name(error_kind kind) {
  switch (kind) {
    case error_kind::end_of_input: return "END_OF_INPUT_ERROR";
    case error_kind::malformed_input: return "MALFORMED_INPUT_ERROR";
    case error_kind::device: return "DEVICE_ERROR";
    case error_kind::failed_check: return "FAILED_CHECK_ERROR";
  }
  return "FAILED_CHECK_ERROR";
}

void raise(const error& failure) {
  if (errors_end_where_raised) fatal_end(failure);
  throw failure;
}

void end_where_raised() {
  errors_end_where_raised = true;
}

void raise_at(error_kind kind, const char* phrase, const char* file, int line) {
  const char* slash = std::strrchr(file, '/');
  const char* bare_name = slash == nullptr ? file : slash + 1;
  error failure{kind, {}};
  // snprintf cuts the message at the buffer's size, 200 characters and the terminator.
  if (phrase == nullptr) {
    std::snprintf(failure.message.data(), failure.message.size(), "%s:%d", bare_name, line);
  } else {
    std::snprintf(failure.message.data(), failure.message.size(), "%s:%d %s", bare_name, line,
                  phrase);
  }
  raise(failure);
}

void open() {
  platform::prepare();
  input_is_regular_file = platform::input_is_regular_file();
  output_column = 1;
  is_closed = false;
  input_next = 0;
  input_end = 0;
  input_has_ended = false;
  errors_end_where_raised = false;
}

char get_char() {
  for (;;) {
    const int byte = input::read_byte();
    if (byte == input::end_of_input) raise_at(error_kind::end_of_input);
    if (byte == '\n') continue;
    if (byte == '\f' && input_is_regular_file) continue;
    return static_cast<char>(byte);
  }
}

void put(std::string_view text) {
  if (text.empty()) return;
  write_output(text.data(), text.size());
  output_column = check::add(output_column, static_cast<std::int64_t>(text.size()));
}

void put_line(std::string_view text) {
  if (text.size() > line_limit) {
    const std::size_t head = text.size() - line_limit;
    write_output(text.data(), head);
    text.remove_prefix(head);
  }
  std::copy(text.begin(), text.end(), line_buffer.begin());
  line_buffer[text.size()] = '\n';
  write_output(line_buffer.data(), text.size() + 1);
  output_column = 1;
}

void put_integer(std::int32_t value, std::int32_t width, std::int32_t base) {
  if (base < 2 || base > 16) check::fail("invalid data", __builtin_FILE(), __builtin_LINE());
  // Built from the right: the digits, then the sign, then the blanks.
  std::array<char, 64> field{};
  std::size_t start = field.size();
  const auto radix = static_cast<std::uint64_t>(base);
  std::uint64_t magnitude = value < 0
                                ? static_cast<std::uint64_t>(-static_cast<std::int64_t>(value))
                                : static_cast<std::uint64_t>(value);
  do {
    field[--start] = "0123456789ABCDEF"[magnitude % radix];
    magnitude /= radix;
  } while (magnitude != 0);
  if (value < 0) field[--start] = '-';

  std::size_t padding = 0;
  if (width > 0 && static_cast<std::size_t>(width) > field.size() - start) {
    padding = static_cast<std::size_t>(width) - (field.size() - start);
  }
  // A field wider than the buffer gets its first blanks in writes of their own.
  constexpr std::string_view blanks = "                                ";
  while (padding > start) {
    const std::size_t piece = std::min(padding - start, blanks.size());
    put(blanks.substr(0, piece));
    padding -= piece;
  }
  start -= padding;
  std::fill_n(field.begin() + static_cast<std::ptrdiff_t>(start), padding, ' ');
  put({&field[start], field.size() - start});
}

integer_image image(std::int32_t value) {
  integer_image result{};
  std::array<char, 12> digits{};
  std::size_t count = 0;
  std::int64_t magnitude = value < 0 ? -static_cast<std::int64_t>(value) : value;
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  result.characters[result.length++] = value < 0 ? '-' : ' ';
  while (count > 0)
    result.characters[result.length++] = digits[--count];
  return result;
}

void close() {
  close_console(true);
  platform::hand_over_output();
}

void fatal_end(const error& failure) {
  close_console(false);
  report("\nraised ");
  report(name(failure.kind));
  const std::string_view message(failure.message.data());
  if (!message.empty()) {
    report(" : ");
    report(message);
  }
  report("\n");
  platform::hand_over_output();
  std::exit(1);
}

}  // namespace console

// A failed run-time check of any module is the console's failed-check error, raised with
// the place of the check: the checks stand below the console, which reports them.
void check::fail(const char* phrase, const char* file, int line) {
  console::raise_at(console::error_kind::failed_check, phrase, file, line);
}

void check::fail_as(const char* message) {
  console::error failure{console::error_kind::failed_check, {}};
  std::snprintf(failure.message.data(), failure.message.size(), "%s", message);
  console::raise(failure);
}
