#pragma once

// The controller's rules described: for each rule of controller_package's table, the
// conditions on its path as named terms of the state at the start of a step, and a
// sentence. The description is what the tools explain a step with; elevator-verify
// proves that in every reachable state it picks the rule the controller chooses. A rule
// changed in the controller is changed here too. Nothing here is run by the program.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "control/controller_package.hpp"
#include "model/direction_package.hpp"
#include "model/door_package.hpp"
#include "model/floor_package.hpp"
#include "model/motor_package.hpp"
#include "model/snapshot.hpp"

namespace rule_table {

using controller_package::rule;

// What the rules look at, as the step begins.
enum class term : std::uint8_t {
  motor_running,
  door_open,
  door_half,
  door_closed,
  door_closing,
  going_up,
  request_here_up,    // the floor button here, or the up button here
  request_here_down,  // the floor button here, or the down button here
  request_above,      // any button of a floor above
  request_below,      // any button of a floor below
  other_way_here,     // the landing button here for the other direction
};
constexpr std::size_t term_count = 11;

constexpr std::array<std::string_view, term_count> term_names = {
    "motor running",
    "door open",
    "door half",
    "door closed",
    "door closing",
    "going up",
    "request here up",
    "request here down",
    "requests above",
    "requests below",
    "the landing button here the other way"};

struct condition {
  term on;
  bool holds;
};

// The five tables the rules stand in.
enum class table : std::uint8_t { door_closed, door_closing, door_opening, door_open, running };
constexpr std::array<std::string_view, 5> table_names = {
    "motor stopped, door closed", "motor stopped, door half and closing",
    "motor stopped, door half and opening", "motor stopped, door open", "motor running"};

constexpr std::size_t longest_path = 7;

struct row {
  rule name;
  std::string_view identifier;  // as the code spells it
  table in;
  std::array<condition, longest_path> path;
  std::size_t length;
  std::string_view sentence;
};

namespace detail {

constexpr condition yes(term t) {
  return {t, true};
}
constexpr condition no(term t) {
  return {t, false};
}

}  // namespace detail

// clang-format off
constexpr std::array<row, controller_package::rule_count> rows = [] {
  using detail::no;
  using detail::yes;
  using enum term;
  const condition stopped = no(motor_running);
  const condition running = yes(motor_running);
  const condition up = yes(going_up);
  const condition down = no(going_up);
  return std::array<row, controller_package::rule_count>{{
    {rule::open_going_up, "open_going_up", table::door_closed,
     {stopped, yes(door_closed), up, yes(request_here_up)}, 4,
     "the door opens going up, to serve the request here"},
    {rule::start_winding, "start_winding", table::door_closed,
     {stopped, yes(door_closed), up, no(request_here_up), yes(request_above)}, 5,
     "the motor starts winding, for the requests above"},
    {rule::turn_down_for_here, "turn_down_for_here", table::door_closed,
     {stopped, yes(door_closed), up, no(request_here_up), no(request_above), yes(other_way_here)}, 6,
     "the direction turns down, for the down button here"},
    {rule::turn_down_for_below, "turn_down_for_below", table::door_closed,
     {stopped, yes(door_closed), up, no(request_here_up), no(request_above), no(other_way_here), yes(request_below)}, 7,
     "the direction turns down, for the requests below"},
    {rule::idle_going_up, "idle_going_up", table::door_closed,
     {stopped, yes(door_closed), up, no(request_here_up), no(request_above), no(other_way_here), no(request_below)}, 7,
     "nothing is asked for: the elevator waits, going up"},
    {rule::open_going_down, "open_going_down", table::door_closed,
     {stopped, yes(door_closed), down, yes(request_here_down)}, 4,
     "the door opens going down, to serve the request here"},
    {rule::start_unwinding, "start_unwinding", table::door_closed,
     {stopped, yes(door_closed), down, no(request_here_down), yes(request_below)}, 5,
     "the motor starts unwinding, for the requests below"},
    {rule::turn_up_for_here, "turn_up_for_here", table::door_closed,
     {stopped, yes(door_closed), down, no(request_here_down), no(request_below), yes(other_way_here)}, 6,
     "the direction turns up, for the up button here"},
    {rule::turn_up_for_above, "turn_up_for_above", table::door_closed,
     {stopped, yes(door_closed), down, no(request_here_down), no(request_below), no(other_way_here), yes(request_above)}, 7,
     "the direction turns up, for the requests above"},
    {rule::idle_going_down, "idle_going_down", table::door_closed,
     {stopped, yes(door_closed), down, no(request_here_down), no(request_below), no(other_way_here), no(request_above)}, 7,
     "nothing is asked for: the elevator waits, going down"},
    {rule::reopen_going_up, "reopen_going_up", table::door_closing,
     {stopped, yes(door_half), yes(door_closing), up, yes(request_here_up)}, 5,
     "the closing door opens again, for a request here going up"},
    {rule::finish_closing_going_up, "finish_closing_going_up", table::door_closing,
     {stopped, yes(door_half), yes(door_closing), up, no(request_here_up)}, 5,
     "the door closes fully, going up"},
    {rule::reopen_going_down, "reopen_going_down", table::door_closing,
     {stopped, yes(door_half), yes(door_closing), down, yes(request_here_down)}, 5,
     "the closing door opens again, for a request here going down"},
    {rule::finish_closing_going_down, "finish_closing_going_down", table::door_closing,
     {stopped, yes(door_half), yes(door_closing), down, no(request_here_down)}, 5,
     "the door closes fully, going down"},
    {rule::finish_opening_going_up, "finish_opening_going_up", table::door_opening,
     {stopped, yes(door_half), no(door_closing), up}, 4,
     "the opening door opens fully, going up"},
    {rule::finish_opening_going_down, "finish_opening_going_down", table::door_opening,
     {stopped, yes(door_half), no(door_closing), down}, 4,
     "the opening door opens fully, going down"},
    {rule::start_closing, "start_closing", table::door_open,
     {stopped, yes(door_open)}, 2,
     "the open door starts closing"},
    {rule::stop_to_serve_going_up, "stop_to_serve_going_up", table::running,
     {running, up, yes(request_here_up)}, 3,
     "the motor stops going up, to serve the request here"},
    {rule::stop_at_end_going_up, "stop_at_end_going_up", table::running,
     {running, up, no(request_here_up), no(request_above)}, 4,
     "the motor stops going up: nothing is left above"},
    {rule::keep_winding, "keep_winding", table::running,
     {running, up, no(request_here_up), yes(request_above)}, 4,
     "the motor keeps winding, for the requests above"},
    {rule::stop_to_serve_going_down, "stop_to_serve_going_down", table::running,
     {running, down, yes(request_here_down)}, 3,
     "the motor stops going down, to serve the request here"},
    {rule::stop_at_end_going_down, "stop_at_end_going_down", table::running,
     {running, down, no(request_here_down), no(request_below)}, 4,
     "the motor stops going down: nothing is left below"},
    {rule::keep_unwinding, "keep_unwinding", table::running,
     {running, down, no(request_here_down), yes(request_below)}, 4,
     "the motor keeps unwinding, for the requests below"},
  }};
}();
// clang-format on

constexpr bool rows_follow_the_rules() {
  for (std::size_t index = 0; index < rows.size(); ++index) {
    if (static_cast<std::size_t>(rows[index].name) != index) return false;
    if (rows[index].length == 0 || rows[index].length > longest_path) return false;
  }
  return true;
}
static_assert(rows_follow_the_rules(), "one row per rule, in the rules' order");

using term_values = std::array<bool, term_count>;

constexpr bool any_pressed(const snapshot::state& s, std::size_t from, std::size_t to) {
  for (const auto& kind : s.pressed) {
    for (std::size_t f = from; f < to && f < snapshot::floors; ++f) {
      if (kind[f]) return true;
    }
  }
  return false;
}

// The terms' values in the state at the start of a step; the floor must lie within the
// building.
constexpr term_values values_of(const snapshot::state& s) {
  const auto f = static_cast<std::size_t>(s.floor);
  const bool floor_here = s.pressed[0][f];
  const bool up_here = s.pressed[1][f];
  const bool down_here = s.pressed[2][f];
  const bool going_up = s.direction == direction_package::direction_type::UP;
  term_values v{};
  v[static_cast<std::size_t>(term::motor_running)] = s.motor != motor_package::motor_type::STOPPED;
  v[static_cast<std::size_t>(term::door_open)] = s.door == door_package::door_type::OPEN;
  v[static_cast<std::size_t>(term::door_half)] = s.door == door_package::door_type::HALF;
  v[static_cast<std::size_t>(term::door_closed)] = s.door == door_package::door_type::CLOSED;
  v[static_cast<std::size_t>(term::door_closing)] = s.door_closing;
  v[static_cast<std::size_t>(term::going_up)] = going_up;
  v[static_cast<std::size_t>(term::request_here_up)] = floor_here || up_here;
  v[static_cast<std::size_t>(term::request_here_down)] = floor_here || down_here;
  v[static_cast<std::size_t>(term::request_above)] = any_pressed(s, f + 1, snapshot::floors);
  v[static_cast<std::size_t>(term::request_below)] = any_pressed(s, 0, f);
  v[static_cast<std::size_t>(term::other_way_here)] = going_up ? down_here : up_here;
  return v;
}

// The place in the row's path of the first condition that fails, or its length when
// they all hold.
constexpr std::size_t first_failed(const row& r, const term_values& v) {
  for (std::size_t at = 0; at < r.length; ++at) {
    if (v[static_cast<std::size_t>(r.path[at].on)] != r.path[at].holds) return at;
  }
  return r.length;
}

// The first rule in the table's order all of whose conditions hold.
constexpr rule described_rule(const term_values& v) {
  for (const row& r : rows) {
    if (first_failed(r, v) == r.length) return r.name;
  }
  return rule::start_closing;  // the paths cover every state; never reached
}

constexpr const row& row_of(rule r) {
  return rows[static_cast<std::size_t>(r)];
}

}  // namespace rule_table
