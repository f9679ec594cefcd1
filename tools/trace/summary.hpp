#pragma once

// The summary of a run: cycles, floors travelled, stops, door openings, the waits of the
// served requests by kind, and the requests still pending; and the requests one by one.

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>

#include "run.hpp"

namespace trace {

std::string summary(const run& r, pending_at when = pending_at::end);

// Every request, served in the order of clearing with its wait, and when the elevator
// came to rest; or only the latest that many served. The run must have been read with
// keep_requests.
std::string requests(const run& r, std::size_t latest = std::numeric_limits<std::size_t>::max());

// The pieces of requests(), for a run whose served requests went elsewhere as they were
// read: the head, which ':' follows; a served request's line, with the line feed before
// it; and what follows the lines of so many served requests.
constexpr std::string_view requests_head = "requests served, in the order they were cleared";
std::string served_line(const request& q);
std::string requests_end(const run& r, std::size_t served);

}  // namespace trace
