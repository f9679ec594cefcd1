#pragma once

// The run, or a window of it, as an SVG space-time diagram: cycles across, floors up.

#include <cstdint>
#include <string>

#include "run.hpp"

namespace trace {

// At most this many columns are drawn; a longer window is drawn a few cycles a column.
constexpr std::int64_t most_columns = 1800;

// The run must have been read with keep_drawing; at most `columns` columns.
std::string svg(const run& r, std::int64_t columns = most_columns,
                pending_at when = pending_at::end);

}  // namespace trace
