#pragma once

// The run, or a window of it, as an SVG space-time diagram: cycles across, floors up.

#include <string>

#include "run.hpp"

namespace trace {

// The run must have been read with keep_drawing.
std::string svg(const run& r);

}  // namespace trace
