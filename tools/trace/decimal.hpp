#pragma once

// Numbers with one decimal, as the summary and the drawing write them.

#include <array>
#include <cstdio>
#include <string>

namespace trace {

inline std::string one_decimal(double value) {
  std::array<char, 32> text{};
  std::snprintf(text.data(), text.size(), "%.1f", value);
  return text.data();
}

}  // namespace trace

namespace trace {

// "1 cycle", "2 cycles".
inline std::string cycles(long long count) {
  return std::to_string(count) + (count == 1 ? " cycle" : " cycles");
}

}  // namespace trace
