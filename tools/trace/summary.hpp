#pragma once

// The summary of a run: cycles, floors travelled, stops, door openings, the waits of the
// served requests by kind, and the requests still pending; and the requests one by one.

#include <cstddef>
#include <limits>
#include <string>

#include "run.hpp"

namespace trace {

std::string summary(const run& r);

// Every request, served in the order of clearing with its wait, and when the elevator
// came to rest; or only the latest that many served. The run must have been read with
// keep_requests.
std::string requests(const run& r, std::size_t latest = std::numeric_limits<std::size_t>::max());

}  // namespace trace
