#pragma once

// Numbers with one decimal, as the summary and the drawing write them.

#include <array>
#include <cmath>
#include <cstdio>
#include <string>

namespace trace {

// As printf's "%.1f" writes it, rounded to the nearest tenth of the exact value, ties to
// even; without printf's cost, since a drawing writes thousands and the page draws one
// each cycle (std::to_chars for doubles is missing from the WebAssembly build's library).
// The residues are taken with fma, exactly, so that a product rounded across a tenth or
// a half is seen.
inline std::string one_decimal(double value) {
  const double magnitude = std::fabs(value);
  if (!(magnitude < 1e12)) {
    std::array<char, 400> text{};
    std::snprintf(text.data(), text.size(), "%.1f", value);
    return text.data();
  }
  double tenths = std::floor(magnitude * 10.0);
  while (tenths > 0 && std::fma(magnitude, 10.0, -tenths) < 0)
    tenths -= 1;
  while (std::fma(magnitude, 10.0, -(tenths + 1)) >= 0)
    tenths += 1;
  const double beyond_half = std::fma(magnitude, 10.0, -(tenths + 0.5));
  if (beyond_half > 0 || (beyond_half == 0 && std::fmod(tenths, 2.0) != 0)) tenths += 1;
  const auto whole = static_cast<long long>(tenths);
  std::string text = std::signbit(value) ? "-" : "";
  text += std::to_string(whole / 10);
  text += '.';
  text += static_cast<char>('0' + whole % 10);
  return text;
}

}  // namespace trace

namespace trace {

// "1 cycle", "2 cycles".
inline std::string cycles(long long count) {
  return std::to_string(count) + (count == 1 ? " cycle" : " cycles");
}

}  // namespace trace
