#pragma once

// The text files the tools read, rules files, requirements files and a day's demand, a line
// and a word at a time: each line as a reader that knows where it stands, so that every
// error says FILE:LINE:COLUMN, and the limits every such file keeps to.

#include <charconv>
#include <cstddef>
#include <string>
#include <string_view>
#include <system_error>

namespace text_lines {

// A file of more is refused whole, and a line of more is refused where it goes past.
constexpr std::size_t largest_file = std::size_t{1} << 20U;  // bytes
constexpr std::string_view largest_file_said = "1 MiB";
constexpr std::size_t longest_line = 4096;  // bytes, the line feed not counted
constexpr std::string_view longest_line_said = "4,096 bytes";

// What is wrong with a file, "FILE:LINE:COLUMN: what", or "FILE: what" of the whole.
struct error {
  std::string message;
};

// One line of the file being read, and where in it the reading stands.
struct line_reader {
  std::string_view file_name;
  std::size_t number = 0;
  std::string_view text;
  std::size_t at = 0;

  [[noreturn]] void fail(const std::string& what) const { fail_at(what, at); }
  [[noreturn]] void fail_at(const std::string& what, std::size_t column) const {
    throw error{std::string(file_name) + ":" + std::to_string(number) + ":" +
                std::to_string(column + 1) + ": " + what};
  }

  void skip_blanks() {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
      ++at;
  }
  // At the end of the line, or of what stands before a comment.
  [[nodiscard]] bool at_end() const { return at == text.size() || text[at] == '#'; }
  void expect_end(std::string_view of) const {
    if (!at_end()) fail("expected the end of the " + std::string(of));
  }

  // The text here starts with the token: it is taken.
  bool take(std::string_view token) {
    if (!text.substr(at).starts_with(token)) return false;
    at += token.size();
    return true;
  }
  // The identifier that starts here, a lower-case letter or '_' and then digits too, or an
  // empty one.
  std::string_view identifier() {
    const std::size_t from = at;
    const auto first = [](char c) { return (c >= 'a' && c <= 'z') || c == '_'; };
    if (at < text.size() && first(text[at])) {
      ++at;
      while (at < text.size() && (first(text[at]) || (text[at] >= '0' && text[at] <= '9')))
        ++at;
    }
    return text.substr(from, at - from);
  }

  // The word that starts here, up to a blank, a comment or the end; blanks after it are
  // skipped.
  std::string_view word() {
    const std::size_t from = at;
    while (at < text.size() && text[at] != ' ' && text[at] != '\t' && text[at] != '#')
      ++at;
    const std::string_view taken = text.substr(from, at - from);
    skip_blanks();
    return taken;
  }
  // The next word is the one expected: it is taken.
  bool take_word(std::string_view expected) {
    line_reader ahead = *this;
    if (ahead.word() != expected) return false;
    *this = ahead;
    return true;
  }
  void expect_word(std::string_view expected, std::string_view what) {
    if (!take_word(expected)) fail("expected " + std::string(what));
  }
  // A whole number of 0 to most, as the next word.
  int number_up_to(int most) {
    const std::size_t from = at;
    const std::string_view digits = word();
    int value = -1;
    const auto [end, failure] =
        std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || failure != std::errc{} || end != digits.data() + digits.size() ||
        value < 0 || value > most)
      fail_at("expected a number of 0 to " + std::to_string(most), from);
    return value;
  }
};

// Each line of the text in turn, as a reader standing at its start: its line feed, and a
// carriage return before it, taken off. A file of more than the largest, a line of more
// than the longest and a byte order mark at the start are errors; `kind` names the file
// in them ("a rules file").
template <typename Each>
void for_each_line(std::string_view file_name, std::string_view text, std::string_view kind,
                   Each each) {
  if (text.size() > largest_file)
    throw error{std::string(file_name) + ": " + std::string(kind) + " of more than " +
                std::string(largest_file_said)};
  std::size_t number = 0;
  for (std::size_t start = 0; start < text.size();) {
    ++number;
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (line.ends_with('\r')) line.remove_suffix(1);
    line_reader in{file_name, number, line};
    if (line.size() > longest_line)
      in.fail_at("a line of more than " + std::string(longest_line_said), longest_line);
    if (number == 1 && line.starts_with("\xEF\xBB\xBF"))
      in.fail_at("a byte order mark: " + std::string(kind) + " is plain text; save it without one",
                 0);
    each(in);
  }
}

}  // namespace text_lines
