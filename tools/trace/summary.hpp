#pragma once

// The summary of a run: cycles, floors travelled, stops, door openings, the waits of the
// served requests by kind, and the requests still pending; and the requests one by one.

#include <string>

#include "run.hpp"

namespace trace {

std::string summary(const run& r);

// Every request, served in the order of clearing with its wait, and when the elevator
// came to rest. The run must have been read with keep_requests.
std::string requests(const run& r);

}  // namespace trace
