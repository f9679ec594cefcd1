#pragma once

// The controller's rules as a table: each row names its conditions on the terms of the
// state at the start of a step (control/rule_terms.hpp), the event it fires and a sentence. The
// rule of a step is the first row, in the table's order, all of whose conditions hold. The
// program's own rows stand here in five tables; a variant of the program follows rows read from a
// file, of the same form. What an event announces and does to the door's way follows from the
// event alone.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "control/rule_terms.hpp"
#include "model/direction_package.hpp"
#include "model/door_package.hpp"
#include "model/floor_package.hpp"
#include "model/motor_package.hpp"
#include "model/snapshot.hpp"
#include "model/texts.hpp"

namespace rule_table {

// The events a rule fires; nothing is a rule that fires none.
enum class event : std::uint8_t {
  nothing,
  doorclosed2half_up,
  doorclosed2half_down,
  doorhalf2open_up,
  doorhalf2open_down,
  dooropen2half,
  doorhalf2closed,
  motorwinds,
  motorunwinds,
  motorstopsserverequest,
  motorstopsnorequest,
  changesdirectionup_currentfloor,
  changesdirectionup_upfloor,
  changesdirectiondown_currentfloor,
  changesdirectiondown_downfloor,
};
constexpr std::size_t event_count =
    static_cast<std::size_t>(event::changesdirectiondown_downfloor) + 1;

// What an event does to door_closing.
enum class door_way : std::uint8_t { unchanged, set_closing, set_opening };

// An event as a rules file spells it, the line that announces it and what it does to the
// door's way: a door that leaves CLOSED is opening, a door that leaves OPEN is closing.
struct event_row {
  event fires;
  std::string_view identifier;
  std::string_view message;
  door_way door_closing;
};

// clang-format off
constexpr std::array<event_row, event_count> events = {{
  // event                                     identifier                           message                          door_closing
  {event::nothing,                           "nothing",                           "",                              door_way::unchanged},
  {event::doorclosed2half_up,                "doorclosed2half_up",                texts::opens_half_going_up,      door_way::set_opening},
  {event::doorclosed2half_down,              "doorclosed2half_down",              texts::opens_half_going_down,    door_way::set_opening},
  {event::doorhalf2open_up,                  "doorhalf2open_up",                  texts::opens_fully_going_up,     door_way::unchanged},
  {event::doorhalf2open_down,                "doorhalf2open_down",                texts::opens_fully_going_down,   door_way::unchanged},
  {event::dooropen2half,                     "dooropen2half",                     texts::closes_half,              door_way::set_closing},
  {event::doorhalf2closed,                   "doorhalf2closed",                   texts::closes_fully,             door_way::unchanged},
  {event::motorwinds,                        "motorwinds",                        texts::starts_winding,           door_way::unchanged},
  {event::motorunwinds,                      "motorunwinds",                      texts::starts_unwinding,         door_way::unchanged},
  {event::motorstopsserverequest,            "motorstopsserverequest",            texts::stops_to_serve,           door_way::unchanged},
  {event::motorstopsnorequest,               "motorstopsnorequest",               texts::stops_at_end,             door_way::unchanged},
  {event::changesdirectionup_currentfloor,   "changesdirectionup_currentfloor",   texts::turns_up,                 door_way::unchanged},
  {event::changesdirectionup_upfloor,        "changesdirectionup_upfloor",        texts::turns_up,                 door_way::unchanged},
  {event::changesdirectiondown_currentfloor, "changesdirectiondown_currentfloor", texts::turns_down,               door_way::unchanged},
  {event::changesdirectiondown_downfloor,    "changesdirectiondown_downfloor",    texts::turns_down,               door_way::unchanged},
}};
// clang-format on

constexpr bool events_follow_their_order() {
  for (std::size_t index = 0; index < events.size(); ++index) {
    const event_row& e = events[index];
    if (static_cast<std::size_t>(e.fires) != index) return false;
    // A line for every event and none for nothing.
    if ((e.fires == event::nothing) != e.message.empty()) return false;
    // Only the door's moves from CLOSED and from OPEN touch the door's way.
    const bool leaves_closed =
        e.fires == event::doorclosed2half_up || e.fires == event::doorclosed2half_down;
    if ((e.door_closing == door_way::set_opening) != leaves_closed) return false;
    if ((e.door_closing == door_way::set_closing) != (e.fires == event::dooropen2half))
      return false;
  }
  return true;
}
static_assert(
    events_follow_their_order(),
    "one row per event, in the events' order; a line per event; the door's way follows the "
    "door");

constexpr const event_row& of(event e) {
  return events[static_cast<std::size_t>(e)];
}

// What each event starts from, as its name says: the door it moves, the motor it starts
// or stops, the direction it turns from. A part it leaves alone is not looked at.
struct starting_state {
  event fires = event::nothing;
  std::optional<door_package::door_type> door;
  std::optional<bool> running;
  std::optional<direction_package::direction_type> direction;
};

// clang-format off
constexpr std::array<starting_state, event_count> starting_states = [] {
  using enum event;
  using enum door_package::door_type;
  using enum direction_package::direction_type;
  return std::array<starting_state, event_count>{{
    // event                           door     running  direction
    {nothing,                           {},      {},      {}},
    {doorclosed2half_up,                CLOSED,  {},      {}},
    {doorclosed2half_down,              CLOSED,  {},      {}},
    {doorhalf2open_up,                  HALF,    {},      {}},
    {doorhalf2open_down,                HALF,    {},      {}},
    {dooropen2half,                     OPEN,    {},      {}},
    {doorhalf2closed,                   HALF,    {},      {}},
    {motorwinds,                        {},      false,   {}},
    {motorunwinds,                      {},      false,   {}},
    {motorstopsserverequest,            {},      true,    {}},
    {motorstopsnorequest,               {},      true,    {}},
    {changesdirectionup_currentfloor,   {},      {},      DOWN},
    {changesdirectionup_upfloor,        {},      {},      DOWN},
    {changesdirectiondown_currentfloor, {},      {},      UP},
    {changesdirectiondown_downfloor,    {},      {},      UP},
  }};
}();
// clang-format on

constexpr bool starting_states_follow_the_events() {
  for (std::size_t index = 0; index < starting_states.size(); ++index) {
    if (static_cast<std::size_t>(starting_states[index].fires) != index) return false;
  }
  return true;
}
static_assert(starting_states_follow_the_events(), "one starting state per event, in order");

// A message built in place, cut at its size: the controller's faults take no memory.
struct message {
  std::array<char, 200> text{};
  std::size_t length = 0;

  constexpr message& operator<<(std::string_view part) {
    for (const char c : part) {
      if (length + 1 < text.size()) text[length++] = c;
    }
    text[length] = '\0';
    return *this;
  }
  [[nodiscard]] constexpr std::string_view view() const { return {text.data(), length}; }
};

// False when the event does not start from the state; then the message says, after the
// event's name, what in the state it does not start from: "doorhalf2open_down with the
// door OPEN, where it starts from HALF".
constexpr bool starts_from(event fired, door_package::door_type door,
                           motor_package::motor_type motor,
                           direction_package::direction_type direction, message& outside) {
  const starting_state& from = starting_states[static_cast<std::size_t>(fired)];
  const bool running = motor != motor_package::motor_type::STOPPED;
  const auto image = [](const auto& images, auto value) {
    return images[static_cast<std::size_t>(value)];
  };
  outside << of(fired).identifier;
  if (from.door && door != *from.door) {
    outside << " with the door " << image(texts::door_images, door) << ", where it starts from "
            << image(texts::door_images, *from.door);
    return false;
  }
  if (from.running && running != *from.running) {
    outside << " with the motor " << image(texts::motor_images, motor) << ", where it starts from "
            << (*from.running ? "a running motor" : "STOPPED");
    return false;
  }
  if (from.direction && direction != *from.direction) {
    outside << " going " << image(texts::direction_images, direction) << ", where it starts from "
            << image(texts::direction_images, *from.direction);
    return false;
  }
  return true;
}

struct condition {
  term on;
  bool holds;
};

// A term stands at most once in a row.
constexpr std::size_t most_conditions = term_count;

struct row {
  std::string_view name;  // an identifier, unique in its table
  std::array<condition, most_conditions> conditions;
  std::size_t condition_count;
  event fires;
  std::string_view sentence;  // what the row does, in words; may be empty
  flag_bits sets = 0;         // the flags it sets after its event
  flag_bits clears = 0;       // and those it clears
};

// The most rows a table may have: as many as the program's terms have combinations. A
// rule is its place in the table.
constexpr std::size_t most_rows = std::size_t{1} << program_term_count;
using rule = std::uint16_t;
static_assert(most_rows - 1 <= UINT16_MAX);

// The place in the row of the first condition that fails, or its count when they all
// hold.
constexpr std::size_t first_failed(const row& r, const term_values& v) {
  for (std::size_t at = 0; at < r.condition_count; ++at) {
    if (value_of(v, r.conditions[at].on) != r.conditions[at].holds) return at;
  }
  return r.condition_count;
}

// The first row, in the table's order, all of whose conditions hold; the table's size
// when none does.
constexpr std::size_t first_holding(std::span<const row> rows, const term_values& v) {
  for (std::size_t index = 0; index < rows.size(); ++index) {
    if (first_failed(rows[index], v) == rows[index].condition_count) return index;
  }
  return rows.size();
}

// The place of the row of that name, or the table's size when there is none.
constexpr std::size_t place_of(std::span<const row> rows, std::string_view name) {
  for (std::size_t index = 0; index < rows.size(); ++index) {
    if (rows[index].name == name) return index;
  }
  return rows.size();
}

// --- The program's own rules --------------------------------------------------------------

// The five tables they stand in, told apart by their conditions on the motor and the door.
enum class table : std::uint8_t { door_closed, door_closing, door_opening, door_open, running };
constexpr std::size_t table_count = static_cast<std::size_t>(table::running) + 1;
constexpr std::array<std::string_view, table_count> table_names = {
    "motor stopped, door closed", "motor stopped, door half and closing",
    "motor stopped, door half and opening", "motor stopped, door open", "motor running"};
static_assert(!table_names.back().empty(), "a name for every table");

namespace detail {

constexpr condition yes(term t) {
  return {t, true};
}
constexpr condition no(term t) {
  return {t, false};
}

// A row of the program's table: its conditions counted.
template <std::size_t Count>
constexpr row rule_row(std::string_view name, const condition (&conditions)[Count], event fires,
                       std::string_view sentence) {
  static_assert(Count <= most_conditions);
  row r{name, {}, Count, fires, sentence};
  for (std::size_t at = 0; at < Count; ++at)
    r.conditions[at] = conditions[at];
  return r;
}

}  // namespace detail

// clang-format off
constexpr auto program_rows = [] {
  using detail::no;
  using detail::rule_row;
  using detail::yes;
  using enum term;
  using enum event;
  const condition stopped = no(motor_running);
  const condition running = yes(motor_running);
  const condition up = yes(going_up);
  const condition down = no(going_up);
  return std::to_array<row>({
    // Motor stopped, door closed: serve here, go on, or turn.
    rule_row("open_going_up", {stopped, yes(door_closed), up, yes(request_here_up)},
             doorclosed2half_up, "the door opens going up, to serve the request here"),
    rule_row("start_winding", {stopped, yes(door_closed), up, no(request_here_up), yes(request_above)},
             motorwinds, "the motor starts winding, for the requests above"),
    rule_row("turn_down_for_here", {stopped, yes(door_closed), up, no(request_here_up), no(request_above), yes(other_way_here)},
             changesdirectiondown_currentfloor, "the direction turns down, for the down button here"),
    rule_row("turn_down_for_below", {stopped, yes(door_closed), up, no(request_here_up), no(request_above), no(other_way_here), yes(request_below)},
             changesdirectiondown_downfloor, "the direction turns down, for the requests below"),
    rule_row("idle_going_up", {stopped, yes(door_closed), up, no(request_here_up), no(request_above), no(other_way_here), no(request_below)},
             nothing, "nothing is asked for: the elevator waits, going up"),
    rule_row("open_going_down", {stopped, yes(door_closed), down, yes(request_here_down)},
             doorclosed2half_down, "the door opens going down, to serve the request here"),
    rule_row("start_unwinding", {stopped, yes(door_closed), down, no(request_here_down), yes(request_below)},
             motorunwinds, "the motor starts unwinding, for the requests below"),
    rule_row("turn_up_for_here", {stopped, yes(door_closed), down, no(request_here_down), no(request_below), yes(other_way_here)},
             changesdirectionup_currentfloor, "the direction turns up, for the up button here"),
    rule_row("turn_up_for_above", {stopped, yes(door_closed), down, no(request_here_down), no(request_below), no(other_way_here), yes(request_above)},
             changesdirectionup_upfloor, "the direction turns up, for the requests above"),
    rule_row("idle_going_down", {stopped, yes(door_closed), down, no(request_here_down), no(request_below), no(other_way_here), no(request_above)},
             nothing, "nothing is asked for: the elevator waits, going down"),
    // Motor stopped, door half and closing: reopen only for a request here.
    rule_row("reopen_going_up", {stopped, yes(door_half), yes(door_closing), up, yes(request_here_up)},
             doorhalf2open_up, "the closing door opens again, for a request here going up"),
    rule_row("finish_closing_going_up", {stopped, yes(door_half), yes(door_closing), up, no(request_here_up)},
             doorhalf2closed, "the door closes fully, going up"),
    rule_row("reopen_going_down", {stopped, yes(door_half), yes(door_closing), down, yes(request_here_down)},
             doorhalf2open_down, "the closing door opens again, for a request here going down"),
    rule_row("finish_closing_going_down", {stopped, yes(door_half), yes(door_closing), down, no(request_here_down)},
             doorhalf2closed, "the door closes fully, going down"),
    // Motor stopped, door half and opening: no request is looked at.
    rule_row("finish_opening_going_up", {stopped, yes(door_half), no(door_closing), up},
             doorhalf2open_up, "the opening door opens fully, going up"),
    rule_row("finish_opening_going_down", {stopped, yes(door_half), no(door_closing), down},
             doorhalf2open_down, "the opening door opens fully, going down"),
    // Motor stopped, door open: it always starts closing.
    rule_row("start_closing", {stopped, yes(door_open)},
             dooropen2half, "the open door starts closing"),
    // Motor running: stop or go on; the direction alone decides.
    rule_row("stop_to_serve_going_up", {running, up, yes(request_here_up)},
             motorstopsserverequest, "the motor stops going up, to serve the request here"),
    rule_row("stop_at_end_going_up", {running, up, no(request_here_up), no(request_above)},
             motorstopsnorequest, "the motor stops going up: nothing is left above"),
    rule_row("keep_winding", {running, up, no(request_here_up), yes(request_above)},
             nothing, "the motor keeps winding, for the requests above"),
    rule_row("stop_to_serve_going_down", {running, down, yes(request_here_down)},
             motorstopsserverequest, "the motor stops going down, to serve the request here"),
    rule_row("stop_at_end_going_down", {running, down, no(request_here_down), no(request_below)},
             motorstopsnorequest, "the motor stops going down: nothing is left below"),
    rule_row("keep_unwinding", {running, down, no(request_here_down), yes(request_below)},
             nothing, "the motor keeps unwinding, for the requests below"),
  });
}();
// clang-format on

// The terms a row's table is told by: the motor and the door.
constexpr bool tells_the_table(term t) {
  return t == term::motor_running || t == term::door_open || t == term::door_half ||
         t == term::door_closed || t == term::door_closing;
}

// True when the two rows ask the same of the motor and the door: they stand in one table.
constexpr bool same_table(const row& a, const row& b) {
  const auto asks = [](const row& r, term t) -> int {
    for (std::size_t at = 0; at < r.condition_count; ++at) {
      if (r.conditions[at].on == t) return r.conditions[at].holds ? 1 : 0;
    }
    return -1;
  };
  for (std::size_t t = 0; t < term_count; ++t) {
    const auto on = static_cast<term>(t);
    if (tells_the_table(on) && asks(a, on) != asks(b, on)) return false;
  }
  return true;
}

// The first of the program's rows in each of its tables, in their order: where a row
// stands in another table than the row before it.
constexpr std::array<std::size_t, table_count> first_of_each_table = [] {
  std::array<std::size_t, table_count> first{};
  std::size_t found = 0;
  for (std::size_t index = 0; index < program_rows.size(); ++index) {
    if (index > 0 && same_table(program_rows[index], program_rows[index - 1])) continue;
    if (found < first.size()) first[found] = index;
    ++found;
  }
  return found == table_count ? first : std::array<std::size_t, table_count>{};
}();
static_assert(first_of_each_table[1] != 0,
              "the program's rows stand in five tables, one after another");

// The program's table a row stands in, by its conditions on the motor and the door; the
// table count when it stands in none of the five.
constexpr std::size_t table_of(const row& r) {
  const auto& first_of_each = first_of_each_table;
  for (std::size_t index = 0; index < table_count; ++index) {
    if (same_table(r, program_rows[first_of_each[index]])) return index;
  }
  return table_count;
}

constexpr bool names_are_unique(std::span<const row> rows) {
  for (std::size_t a = 0; a < rows.size(); ++a) {
    for (std::size_t b = 0; b < a; ++b) {
      if (rows[a].name == rows[b].name) return false;
    }
  }
  return true;
}

constexpr bool program_rows_stand_in_their_tables() {
  std::size_t table = 0;
  for (const row& r : program_rows) {
    const std::size_t in = table_of(r);
    if (in < table || in == table_count) return false;
    table = in;
  }
  return names_are_unique(program_rows);
}
static_assert(program_rows_stand_in_their_tables(),
              "the program's rows stand in the five tables, in their order, each name once");

// Some row of the program's holds wherever the door takes one of its three positions.
constexpr bool program_rows_cover_every_state() {
  for (std::uint32_t bits = 0; bits < (1U << program_term_count); ++bits) {
    term_values v{};
    for (std::size_t t = 0; t < program_term_count; ++t)
      v[t] = ((bits >> t) & 1U) != 0;
    const int doors = (value_of(v, term::door_open) ? 1 : 0) +
                      (value_of(v, term::door_half) ? 1 : 0) +
                      (value_of(v, term::door_closed) ? 1 : 0);
    if (doors == 1 && first_holding(program_rows, v) == program_rows.size()) return false;
  }
  return true;
}
static_assert(program_rows_cover_every_state(), "a rule for every state");

// The flags after a row fired.
constexpr flag_bits flags_after(const row& fired, flag_bits before) {
  return static_cast<flag_bits>((before | fired.sets) & ~fired.clears);
}

}  // namespace rule_table
