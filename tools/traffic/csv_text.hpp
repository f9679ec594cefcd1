#pragma once

// How the traffic tool writes its CSV files: fields quoted where they must be, and figures
// as a double reads them back.

#include <array>
#include <charconv>
#include <cstdint>
#include <string>

namespace traffic {

// A CSV field: quoted when it holds a comma, a quote or a line feed.
inline std::string csv_field(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char c : text)
    quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

// A figure as a double reads back, in the fewest digits; empty when the run has none.
inline std::string exact(double value, bool known) {
  if (!known) return {};
  std::array<char, 32> text{};
  const auto [end, error] = std::to_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc{} ? std::string(text.data(), end) : std::string{};
}
inline std::string exact(std::int64_t value, bool known) {
  return known ? std::to_string(value) : std::string{};
}

}  // namespace traffic
