// Fuzzes the integer literal reader: whatever the input, it returns a value or raises
// the malformed-input or end-of-input error, and no byte is lost or taken twice.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "console/console.hpp"

namespace {

// Makes standard input a regular file holding the bytes.
void set_input(const std::uint8_t* data, std::size_t size) {
  const int file = ::memfd_create("input", 0);
  if (file < 0 || ::write(file, data, size) != static_cast<ssize_t>(size)) __builtin_trap();
  ::lseek(file, 0, SEEK_SET);
  ::dup2(file, 0);
  ::close(file);
  console::open();
}

bool is_literal_character(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f') || c == '_' ||
         c == '#' || c == ':' || c == '+' || c == '-';
}

void require(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  set_input(data, size);
  bool returned = false;
  console::error_kind kind{};
  std::int64_t value = 0;
  // The analyzer follows no exception, so it takes the reads after the catch for dead.
  try {
    value = console::get_integer();  // NOLINT(clang-analyzer-deadcode.DeadStores)
    returned = true;                 // NOLINT(clang-analyzer-deadcode.DeadStores)
  } catch (const console::error& failure) {
    kind = failure.kind;
  }

  // What the next reads see; from a regular file they skip line feeds and form feeds.
  std::string rest;
  try {
    for (;;)
      rest += console::get_char();
  } catch (const console::error& failure) {
    require(failure.kind == console::error_kind::end_of_input);
  }
  std::string visible;
  for (std::size_t index = 0; index < size; ++index) {
    const char c = static_cast<char>(data[index]);
    if (c != '\n' && c != '\f') visible += c;
  }

  // Taken and left make up the input: blanks and tabs, then literal characters, then
  // exactly what is left.
  require(visible.ends_with(rest));
  const std::string taken = visible.substr(0, visible.size() - rest.size());
  const std::size_t literal_start = taken.find_first_not_of(" \t");
  const std::string literal = literal_start == std::string::npos ? "" : taken.substr(literal_start);
  for (const char c : literal)
    require(is_literal_character(c));

  if (returned) {
    require(value >= INT32_MIN && value <= INT32_MAX);
    require(!literal.empty());
    // A plain decimal literal of few digits has the value that its digits say.
    if (literal.size() <= 9 && literal.find_first_not_of("0123456789") == std::string::npos) {
      require(value == std::stoll(literal));
    }
  } else if (kind == console::error_kind::end_of_input) {
    require(literal.empty() && rest.empty());
  } else {
    require(kind == console::error_kind::malformed_input);
  }
  return 0;
}
