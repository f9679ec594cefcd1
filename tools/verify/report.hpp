#pragma once

// What an exploration found, as the tool prints it: a summary line, the service table,
// or one JSON object. A figure that was not computed says so.

#include <string>

#include "explorer.hpp"

namespace verify {

// The summary line: "reachable states: N, transitions: M, ...".
std::string summary(const report& r);

// The table of the buttons' service, a row per button, aligned.
std::string service_table(const report& r);

// The table of the rules, a row per rule in the table's order, aligned.
std::string rule_table(const report& r);

// The whole report as one JSON object.
std::string json(const report& r);

}  // namespace verify
