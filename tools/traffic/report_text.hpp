#pragma once

// How the traffic reports write their numbers: times in cycles or seconds, columns, and
// loads as a share of the car.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "decimal.hpp"

namespace traffic {

// "2.56", as printf's "%.2f" writes it.
inline std::string two_decimals(double value) {
  std::array<char, 64> text{};
  std::snprintf(text.data(), text.size(), "%.2f", value);
  return text.data();
}

// Right-justified in the column, and apart from the one before it however long.
inline std::string padded(const std::string& text, std::size_t width) {
  return std::string(width > text.size() ? width - text.size() : 1, ' ') + text;
}

// A number as it would be written: 1.5, 0.25, 2.
inline std::string shortest(double value) {
  std::array<char, 32> text{};
  std::snprintf(text.data(), text.size(), "%.6g", value);
  return text.data();
}

// Times as the table shows them: whole cycles, or seconds to a tenth.
struct unit {
  double seconds = 0;  // a cycle's; 0: cycles
  [[nodiscard]] std::string whole(std::int64_t cycles) const {
    return seconds > 0 ? trace::one_decimal(static_cast<double>(cycles) * seconds)
                       : std::to_string(cycles);
  }
  [[nodiscard]] std::string tenth(double cycles) const {
    return trace::one_decimal(seconds > 0 ? cycles * seconds : cycles);
  }
  [[nodiscard]] std::string name() const { return seconds > 0 ? "seconds" : "cycles"; }
};

// "62.5% of the car's 8": a load as a share of the car's capacity.
inline std::string share_of_car(double load, int capacity) {
  return trace::one_decimal(100.0 * load / capacity) + "% of the car's " + std::to_string(capacity);
}

}  // namespace traffic
