#pragma once

// All input and output of the program: characters and integer literals from standard
// input, text and integers to standard output, and the fatal error report to standard
// error. Output is unbuffered: every write reaches the system at once.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

namespace console {

// The field width and base of put_integer unless the caller says otherwise.
constexpr std::int32_t default_width = 11;
constexpr std::int32_t default_base = 10;

enum class error_kind : std::uint8_t { end_of_input, malformed_input, device, failed_check };

// The fixed upper-case name of a kind, as the fatal error report prints it.
std::string_view name(error_kind kind);

// An error on its way to fatal_end. The message is NUL-terminated and at most 200 characters.
struct error {
  error_kind kind;
  std::array<char, 201> message;
};

// Ends the current work with the error: thrown to whoever runs the modules, or, once
// end_where_raised has been called, handed to fatal_end on the spot.
[[noreturn]] void raise(const error& failure);

// From now on a raised error ends the program where it is raised. A throw takes memory,
// which may be the very thing that ran out; the fatal end takes none.
void end_where_raised();

// Raises an error of the kind whose message is the place, "<file>:<line>" with the bare
// file name, followed by a blank and the phrase when there is one. The default
// arguments carry the caller's place.
[[noreturn]] void raise_at(error_kind kind, const char* phrase = nullptr,
                           const char* file = __builtin_FILE(), int line = __builtin_LINE());

// The text of an integer, held by value so that nothing is allocated.
struct integer_image {
  std::array<char, 12> characters;
  std::size_t length;
  operator std::string_view() const { return {characters.data(), length}; }  // NOLINT
};

// Prepares the standard streams and the console's state. Called once, at process start.
void open();

// The next input character that is not a line feed (nor a form feed from a regular file).
char get_char();

// The value of the one integer literal at the head of the input; the byte that ends the
// literal stays in the input.
std::int32_t get_integer();

// Writes the text unchanged, in one write, without a line end.
void put(std::string_view text);

// Writes the text and one line feed, in one write for a text of at most 512 characters.
void put_line(std::string_view text = {});

// Writes the value's digits in `base` (2 to 16), with '-' before them when it is negative,
// right-justified in a field of `width` characters; a longer text is written whole.
void put_integer(std::int32_t value, std::int32_t width = default_width,
                 std::int32_t base = default_base);

// A blank and the digits for a value of 0 or more, '-' and the digits for a negative one.
integer_image image(std::int32_t value);

// The upper-case literal of an enumeration's value, from the images that the value's type
// gives beside it (images_of, in the model's texts); none for a value outside its type.
// The console knows nothing of the model's types.
template <typename Enum>
requires std::is_enum_v<Enum> std::string_view image(Enum value) {
  const auto& images = images_of(value);
  const auto index = static_cast<std::size_t>(value);
  return index < images.size() ? images[index] : std::string_view{};
}

// Ends an unfinished output line with one line feed. Takes effect once per process.
void close();

// Closes the console, writes the fatal error report to standard error and exits with 1.
[[noreturn]] void fatal_end(const error& failure);

}  // namespace console
