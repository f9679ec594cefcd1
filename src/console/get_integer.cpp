// The integer literal reader: sign, digits with underscores, a based part and an
// exponent, taken from the input in one pass.

#include <cstdint>
#include <limits>

#include "console/console.hpp"
#include "console/input.hpp"

namespace console {

namespace {

using input::push_back;
using input::read_byte;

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
  if (fault.line != 0) raise_at(error_kind::malformed_input, nullptr, __builtin_FILE(), fault.line);
  const auto magnitude = static_cast<std::int64_t>(literal.value);
  return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

}  // namespace console
