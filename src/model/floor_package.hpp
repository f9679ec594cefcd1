#pragma once

#include <cstdint>

namespace floor_package {

// The highest floor; floors are numbered 0 to top_floor.
constexpr std::int32_t top_floor = 6;

}  // namespace floor_package
