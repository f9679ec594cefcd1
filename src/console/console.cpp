#include "console/console.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "console/check.hpp"

namespace console {

namespace {

constexpr int standard_input = 0;
constexpr int standard_output = 1;
constexpr int standard_error = 2;

// True when standard input is a regular file; it only changes how a form feed is read.
bool input_is_regular_file = false;
// Characters written since the last line end, plus 1.
std::int64_t output_column = 1;
// Set by the first close; later closes do nothing.
bool is_closed = false;

// Standard input is read a buffer at a time. The byte last read is still in the buffer,
// which gives the one byte of push-back.
std::array<char, 65536> input_buffer;
std::size_t input_next = 0;
std::size_t input_end = 0;
// The end of input, once met, stays met.
bool input_has_ended = false;

constexpr int end_of_input = -1;

// put_line hands a text of up to this length and its line feed to the system in one write.
constexpr std::size_t line_limit = 512;
std::array<char, line_limit + 1> line_buffer;

[[noreturn]] void raise_at(error_kind kind, const char* file = __builtin_FILE(),
                           int line = __builtin_LINE()) {
  const char* slash = std::strrchr(file, '/');
  error failure{kind, {}};
  std::snprintf(failure.message.data(), failure.message.size(), "%s:%d",
                slash == nullptr ? file : slash + 1, line);
  raise(failure);
}

[[noreturn]] void raise_device_error(int error_number) {
  error failure{error_kind::device, {}};
#if defined(__GLIBC__)
  const char* description = strerrordesc_np(error_number);
#else
  const char* description = std::strerror(error_number);
#endif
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
    const ssize_t written = ::write(descriptor, bytes, count);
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

// The next byte of standard input, or end_of_input.
int read_byte() {
  if (input_next == input_end) {
    if (input_has_ended) return end_of_input;
    ssize_t got = 0;
    do {
      got = ::read(standard_input, input_buffer.data(), input_buffer.size());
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

// Gives the byte just read back to the input; the end of input needs no giving back.
void push_back(int byte) {
  if (byte != end_of_input) --input_next;
}

// Writes part of the fatal error report a byte at a time, leaving carriage returns out.
// Nothing can be done about a failing standard error, so its failures are not looked at.
void report(std::string_view text) {
  for (const char character : text) {
    if (character != '\r') (void)write_all(standard_error, &character, 1);
  }
}

// Ends an unfinished output line. During a fatal end a failure of that line feed is
// left unreported, so that the report of the first error still goes out.
void close_console(bool report_failure) {
  if (is_closed) return;
  is_closed = true;
  if (output_column == 1) return;
  output_column = 1;
  const int error_number = write_all(standard_output, "\n", 1);
  if (error_number != 0 && report_failure) raise_device_error(error_number);
}

// --- Integer literals ---------------------------------------------------------------

// A literal is converted while it is taken from the input, so that it may be of any
// length and nothing is stored. A fault is only noted on the way: the whole literal is
// taken first, and then the first fault found is reported.
struct fault_note {
  int line = 0;
};

void note_fault(fault_note& fault, int line = __builtin_LINE()) {
  if (fault.line == 0) fault.line = line;
}

constexpr std::uint64_t largest_intermediate = std::numeric_limits<std::uint32_t>::max();

bool is_decimal_digit(int byte) {
  return byte >= '0' && byte <= '9';
}

// The value of an extended digit (0 to 9, A to F, a to f), or -1.
int extended_digit_value(int byte) {
  if (is_decimal_digit(byte)) return byte - '0';
  if (byte >= 'A' && byte <= 'F') return byte - 'A' + 10;
  if (byte >= 'a' && byte <= 'f') return byte - 'a' + 10;
  return -1;
}

struct digit_run {
  std::uint64_t value = 0;  // exact while not too_large
  bool has_digits = false;
  bool too_large = false;  // the value passed the unsigned 32-bit range
  bool digit_not_below_base = false;
  bool ends_with_underscore = false;
};

// Takes a run of digits, each one followed by at most one underscore, starting with
// `byte`, and leaves `byte` at the first byte that does not fit.
digit_run take_digits(int& byte, std::uint64_t base, bool extended) {
  digit_run run;
  bool after_digit = false;
  for (;; byte = read_byte()) {
    const int digit =
        extended ? extended_digit_value(byte) : (is_decimal_digit(byte) ? byte - '0' : -1);
    if (digit >= 0) {
      run.has_digits = true;
      after_digit = true;
      if (static_cast<std::uint64_t>(digit) >= base) {
        run.digit_not_below_base = true;
      } else if (!run.too_large) {
        run.value = run.value * base + static_cast<std::uint64_t>(digit);
        run.too_large = run.value > largest_intermediate;
      }
    } else if (byte == '_' && after_digit) {
      after_digit = false;
    } else {
      break;
    }
  }
  run.ends_with_underscore = run.has_digits && !after_digit;
  return run;
}

bool is_base_mark(int byte) {
  return byte == '#' || byte == ':';
}
bool is_exponent_mark(int byte) {
  return byte == 'E' || byte == 'e';
}

// The value of a literal so far, and the base its exponent multiplies by.
struct literal_value {
  std::uint64_t value;
  std::uint64_t base;
};

// From the base mark on: extended digits below the base that the decimal part gave,
// closed by the same mark. A mark with no extended digit after it starts no based
// number and is left over.
void take_based_part(int& byte, literal_value& literal, bool base_too_large, fault_note& fault) {
  const int opening_mark = byte;
  byte = read_byte();
  const bool base_is_valid = !base_too_large && literal.value >= 2 && literal.value <= 16;
  const digit_run based = take_digits(byte, base_is_valid ? literal.value : 16, true);
  const bool has_closing_mark = byte == opening_mark;
  if (has_closing_mark) byte = read_byte();
  if (!based.has_digits || !base_is_valid || based.digit_not_below_base || based.too_large ||
      based.ends_with_underscore || !has_closing_mark) {
    note_fault(fault);
  }
  literal = {based.value, base_is_valid ? literal.value : 10};
}

// From the exponent mark on: an optional plus and decimal digits. A minus, or a mark
// without digits, is no exponent and leaves the mark over.
void take_exponent(int& byte, literal_value& literal, fault_note& fault) {
  byte = read_byte();
  bool minus = false;
  if (byte == '+' || byte == '-') {
    minus = byte == '-';
    byte = read_byte();
  }
  const digit_run exponent = take_digits(byte, 10, false);
  if (minus || !exponent.has_digits || exponent.ends_with_underscore) {
    note_fault(fault);
    return;
  }
  if (literal.value == 0) return;  // 0 stays 0 whatever the exponent
  // A value of 1 or more leaves the range within 32 multiplications.
  if (exponent.too_large) note_fault(fault);
  for (std::uint64_t times = 0; fault.line == 0 && times < exponent.value; ++times) {
    literal.value *= literal.base;
    if (literal.value > largest_intermediate) note_fault(fault);
  }
}

}  // namespace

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
  throw failure;
}

void open() {
  // A reader that has gone away must be a failed write, not a death by signal.
  std::signal(SIGPIPE, SIG_IGN);
  struct stat status {};
  input_is_regular_file = ::fstat(standard_input, &status) == 0 && S_ISREG(status.st_mode);
  output_column = 1;
  is_closed = false;
  input_next = 0;
  input_end = 0;
  input_has_ended = false;
}

char get_char() {
  for (;;) {
    const int byte = read_byte();
    if (byte == end_of_input) raise_at(error_kind::end_of_input);
    if (byte == '\n') continue;
    if (byte == '\f' && input_is_regular_file) continue;
    return static_cast<char>(byte);
  }
}

std::int32_t get_integer() {
  // Skip blanks and tabs, and what get_char skips.
  char first = get_char();
  while (first == ' ' || first == '\t') {
    first = get_char();
  }
  push_back(static_cast<unsigned char>(first));

  int byte = read_byte();
  bool negative = false;
  if (byte == '+' || byte == '-') {
    negative = byte == '-';
    byte = read_byte();
  }
  if (!is_decimal_digit(byte)) {
    // Nothing at all, or a sign alone.
    push_back(byte);
    raise_at(error_kind::malformed_input);
  }

  fault_note fault;
  const digit_run decimal = take_digits(byte, 10, false);
  if (decimal.too_large || decimal.ends_with_underscore) note_fault(fault);
  literal_value literal{decimal.value, 10};
  if (is_base_mark(byte)) take_based_part(byte, literal, decimal.too_large, fault);
  if (is_exponent_mark(byte)) take_exponent(byte, literal, fault);
  push_back(byte);

  const std::uint64_t limit = negative ? std::uint64_t{1} << 31U : (std::uint64_t{1} << 31U) - 1;
  if (literal.value > limit) note_fault(fault);
  if (fault.line != 0) raise_at(error_kind::malformed_input, __builtin_FILE(), fault.line);
  const auto magnitude = static_cast<std::int64_t>(literal.value);
  return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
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

std::string_view image(direction_package::direction_type value) {
  using enum direction_package::direction_type;
  return value == UP ? "UP" : "DOWN";
}

std::string_view image(motor_package::motor_type value) {
  using enum motor_package::motor_type;
  switch (value) {
    case WINDING: return "WINDING";
    case UNWINDING: return "UNWINDING";
    case STOPPED: return "STOPPED";
  }
  return "";
}

std::string_view image(door_package::door_type value) {
  using enum door_package::door_type;
  switch (value) {
    case OPEN: return "OPEN";
    case HALF: return "HALF";
    case CLOSED: return "CLOSED";
  }
  return "";
}

void close() {
  close_console(true);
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
  std::exit(1);
}

}  // namespace console
