#pragma once

// What an exploration found, as the tool prints it: a summary line, the service table,
// or one JSON object. A figure that was not computed says so.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "findings.hpp"
#include "model/floor_package.hpp"

namespace verify {

// The checks the proof makes, as the report names them, in the order of check_kind; each
// violation is of one of them. The last two are made only once the first ones hold.
enum class phase : std::uint8_t { reaching, resting, waiting };
struct check {
  std::string_view name;
  phase made_in;
};
// clang-format off
constexpr std::array<check, 8> checks = {{
  {"some rule holds in every state",                                     phase::reaching},
  {"the invariants hold at the start of every cycle",                    phase::reaching},
  {"no run-time check fails",                                            phase::reaching},
  {"a step does one event at most, from the state it starts from, and none to the "
   "direction or the door while the motor runs",                         phase::reaching},
  {"the floor stays within 0 to 6",                                      phase::reaching},
  {"the motor never runs where the cabin cannot move",                   phase::reaching},
  {"without presses the elevator comes to rest",                         phase::resting},
  {"every request is served",                                            phase::waiting},
}};
// clang-format on

// The violations shown, nearest the start first, each with its session.
static_assert(checks.size() == static_cast<std::size_t>(check_kind::service) + 1,
              "a name for every check");
constexpr std::size_t shown_violations = 5;

// The check of the floors names them.
static_assert(floor_package::top_floor == 6, "the check's name says the floors, 0 to 6");

// How the check came out: "held", "failed" or "not checked" (an earlier one failed).
std::string_view verdict_of(const report& r, std::size_t check);

// The summary line: "reachable states: N, transitions: M, ...".
std::string summary(const report& r);

// The table of the buttons' service, a row per button, aligned.
std::string service_table(const report& r);

// The table of the rules, a row per rule in the table's order, aligned.
std::string rule_table(const report& r);

// The whole report as one JSON object; the violations' sessions are named as written,
// violation-N.session in the folder given (the current one when it is empty).
std::string json(const report& r, const std::string& session_folder = {});

// The file of the violation's session, the first being 1, in the folder given.
std::string violation_file(std::size_t number, const std::string& session_folder);

}  // namespace verify
