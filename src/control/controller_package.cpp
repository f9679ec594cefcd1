#include "control/controller_package.hpp"

#include <array>
#include <cstddef>
#include <string_view>

#include "check/check.hpp"
#include "console/console.hpp"
#include "model/elevator.hpp"
#include "model/floor_package.hpp"

namespace controller_package {

bool door_closing = false;
rule_table::flag_bits flags = 0;

namespace {

using direction_package::direction_type;
using door_package::door_type;
using floor_package::top_floor;
using motor_package::motor_type;
using rule_table::event;
using rule_table::term;

// The program's terms' values as one number, a bit a term: a combination.
constexpr std::size_t combinations = std::size_t{1} << rule_table::program_term_count;
constexpr std::size_t combination_of(const rule_table::term_values& values) {
  std::size_t bits = 0;
  for (std::size_t t = 0; t < rule_table::program_term_count; ++t)
    bits |= values[t] ? std::size_t{1} << t : 0;
  return bits;
}

// The first row whose conditions on the program's terms hold (the rows' count where none
// does), ignoring the other terms. The program's rows and a file that looks at nothing
// else hold there; otherwise the search for the row that holds starts there.
constexpr std::size_t first_candidate(std::span<const rule_table::row> rows, std::size_t bits) {
  for (std::size_t index = 0; index < rows.size(); ++index) {
    const rule_table::row& r = rows[index];
    bool holds = true;
    for (std::size_t at = 0; at < r.condition_count && holds; ++at) {
      const auto t = static_cast<std::size_t>(r.conditions[at].on);
      if (t < rule_table::program_term_count)
        holds = (((bits >> t) & 1U) != 0) == r.conditions[at].holds;
    }
    if (holds) return index;
  }
  return rows.size();
}

// For every combination of the program's terms, that first candidate, worked out once for
// the rules given: a step looks it up.
using first_rows = std::array<rule, combinations>;
constexpr first_rows first_rows_of(std::span<const rule_table::row> rows) {
  first_rows first{};
  for (std::size_t bits = 0; bits < combinations; ++bits)
    first[bits] = static_cast<rule>(first_candidate(rows, bits));
  return first;
}

// The rules followed: the program's own unless a variant gave others, the rules file
// they were read from (empty for the program's own), which a state of no row names, and
// the names of its flags.
std::span<const rule_table::row> followed = rule_table::program_rows;
std::string_view followed_file;
std::span<const std::string_view> followed_flags;
// Worked out as the program starts: too long a work for every compiler to do it.
first_rows first_row = first_rows_of(rule_table::program_rows);

// True when a button of `buttons` whose index lies in lo..hi is pressed. The bounds are
// not clipped: the walk covers the array's own indices only.
template <typename Buttons>
bool has_request(const Buttons& buttons, std::int32_t lo, std::int32_t hi) {
  for (std::int32_t index = Buttons::first; index <= Buttons::last; ++index) {
    if (lo <= index && index <= hi && buttons.at(index)) return true;
  }
  return false;
}

bool hasfloorrequest(const button_package::floor_buttons_array_type& buttons, std::int32_t lo,
                     std::int32_t hi) {
  return has_request(buttons, lo, hi);
}

bool hasuprequest(const button_package::up_buttons_array_type& buttons, std::int32_t lo,
                  std::int32_t hi) {
  return has_request(buttons, lo, hi);
}

bool hasdownrequest(const button_package::down_buttons_array_type& buttons, std::int32_t lo,
                    std::int32_t hi) {
  return has_request(buttons, lo, hi);
}

// The terms the rules followed look at: the program's own, the flags they declare, and
// any other a row asks for.
constexpr std::array<bool, rule_table::term_count> program_terms = [] {
  std::array<bool, rule_table::term_count> read{};
  for (std::size_t t = 0; t < rule_table::program_term_count; ++t)
    read[t] = true;
  return read;
}();
std::array<bool, rule_table::term_count> looked_at = program_terms;
// True when a row of the rules followed looks at the nearest request.
bool looks_at_nearest = false;

// The message of a fault, built where it is found.
rule_table::message fault{};

// The message of a state in which no rule holds: the terms that hold there. A rules
// file's state of no row names the file, not the line of this check.
const char* no_rule_message(const rule_table::term_values& values) {
  fault = {};
  if (followed_file.empty()) {
    fault << "no rule holds; the terms that hold:";
  } else {
    fault << followed_file << ": no row holds; the terms that hold:";
  }
  bool any = false;
  for (std::size_t t = 0; t < rule_table::term_count; ++t) {
    if (!values[t] || !looked_at.at(t)) continue;
    fault << (any ? ", " : " ") << rule_table::identifier_of(static_cast<term>(t), followed_flags);
    any = true;
  }
  if (!any) fault << " none";
  return fault.text.data();
}

// The invariant the elevator's state breaks, or an empty text.
std::string_view broken_invariant() {
  if (elevator::motor == motor_type::WINDING && elevator::direction != direction_type::UP)
    return "WINDING goes UP";
  if (elevator::motor == motor_type::UNWINDING && elevator::direction != direction_type::DOWN)
    return "UNWINDING goes DOWN";
  if (elevator::motor != motor_type::STOPPED && elevator::door != door_type::CLOSED)
    return "a running motor has the door closed";
  return {};
}

// Where the motor runs towards the end of the shaft at its end: "WINDING at floor 6",
// or an empty text.
std::string_view motor_at_end_of_shaft() {
  if (elevator::motor == motor_type::WINDING && elevator::floor == top_floor)
    return "WINDING at floor 6, where the cabin cannot move up";
  if (elevator::motor == motor_type::UNWINDING && elevator::floor == 0)
    return "UNWINDING at floor 0, where the cabin cannot move down";
  return {};
}

// A rules file's row may fire an event where its name does not start, or leave the
// elevator outside its invariants: the run ends there, as the proof calls it a violation.
// The program's own rows do neither.
void check_start(const rule_table::row& fired) {
  fault = {};
  fault << followed_file << ": row " << fired.name << " fired ";
  if (!rule_table::starts_from(fired.fires, elevator::door, elevator::motor, elevator::direction,
                               fault))
    check::fail_as(fault.text.data());
}

void check_invariants(const rule_table::row& fired) {
  const std::string_view broken = broken_invariant();
  if (!broken.empty()) {
    fault = {};
    fault << followed_file << ": row " << fired.name << " broke an invariant: " << broken;
    check::fail_as(fault.text.data());
  }
  // The cabin step that comes would find no floor to move to.
  const std::string_view stuck = motor_at_end_of_shaft();
  if (stuck.empty()) return;
  fault = {};
  fault << followed_file << ": row " << fired.name << " left the motor " << stuck;
  check::fail_as(fault.text.data());
}

void fire(event chosen) {
  switch (chosen) {
    case event::nothing: break;
    case event::doorclosed2half_up: elevator::doorclosed2half_up(); break;
    case event::doorclosed2half_down: elevator::doorclosed2half_down(); break;
    case event::doorhalf2open_up: elevator::doorhalf2open_up(); break;
    case event::doorhalf2open_down: elevator::doorhalf2open_down(); break;
    case event::dooropen2half: elevator::dooropen2half(); break;
    case event::doorhalf2closed: elevator::doorhalf2closed(); break;
    case event::motorwinds: elevator::motorwinds(); break;
    case event::motorunwinds: elevator::motorunwinds(); break;
    case event::motorstopsserverequest: elevator::motorstopsserverequest(); break;
    case event::motorstopsnorequest: elevator::motorstopsnorequest(); break;
    case event::changesdirectionup_currentfloor: elevator::changesdirectionup_currentfloor(); break;
    case event::changesdirectionup_upfloor: elevator::changesdirectionup_upfloor(); break;
    case event::changesdirectiondown_currentfloor:
      elevator::changesdirectiondown_currentfloor();
      break;
    case event::changesdirectiondown_downfloor: elevator::changesdirectiondown_downfloor(); break;
  }
}

// Floors from f to the nearest floor in the direction (+1 or -1) with a pressed
// button, 0 where there is none: the request queries on one floor at a time.
std::int32_t nearest_request(std::int32_t f, std::int32_t direction) {
  std::int32_t distance = 0;
  for (std::int32_t at = check::add(f, direction); 0 <= at && at <= top_floor;
       at = check::add(at, direction)) {
    distance = check::add(distance, 1);
    if (hasfloorrequest(elevator::floor_buttons_array, at, at) ||
        hasuprequest(elevator::up_buttons_array, at, at) ||
        hasdownrequest(elevator::down_buttons_array, at, at))
      return distance;
  }
  return 0;
}

// What the terms are tested on in the elevator's state, door_closing and the flags, as
// the step begins; the checks on the floor's neighbours, the landing arrays and the door
// are made here. The nearest call is counted where the rules followed read it, or where
// every term is asked for.
rule_table::reading reading_now(bool every_term) {
  const std::int32_t f = elevator::floor;
  // All six request values, every step, whatever rule is chosen later.
  const std::int32_t above = check::add(f, 1);
  const std::int32_t below = check::subtract(f, 1);
  const bool floor_request_above = hasfloorrequest(elevator::floor_buttons_array, above, top_floor);
  const bool floor_request_below = hasfloorrequest(elevator::floor_buttons_array, 0, below);
  const bool up_request_above = hasuprequest(elevator::up_buttons_array, above, top_floor);
  const bool up_request_below = hasuprequest(elevator::up_buttons_array, 0, below);
  const bool down_request_above = hasdownrequest(elevator::down_buttons_array, above, top_floor);
  const bool down_request_below = hasdownrequest(elevator::down_buttons_array, 0, below);

  rule_table::reading r{};
  r.floor = f;
  r.running = elevator::motor != motor_type::STOPPED;
  // The door is chosen by only while the motor is stopped, and tested first.
  r.door = r.running
               ? elevator::door
               : check::valid(elevator::door, door_package::first_door, door_package::last_door);
  r.door_closing = door_closing;
  r.going_up = elevator::direction == direction_type::UP;
  // The floor button here counts for both directions; the landing arrays are read only
  // where the floor has such a button.
  r.floor_button_here = elevator::floor_buttons_array.at(f);
  r.up_button_here = f != top_floor && elevator::up_buttons_array.at(f);
  r.down_button_here = f != 0 && elevator::down_buttons_array.at(f);
  r.request_above = floor_request_above || up_request_above || down_request_above;
  r.request_below = floor_request_below || up_request_below || down_request_below;
  if (looks_at_nearest || every_term) {
    r.nearest_above = nearest_request(f, 1);
    r.nearest_below = nearest_request(f, -1);
  }
  r.flags = flags;
  return r;
}

// The first row from `from` on, in the table's order, all of whose conditions hold; the
// table's size when none does.
std::size_t first_holding_from(std::size_t from, const rule_table::term_values& values) {
  for (std::size_t index = from; index < followed.size(); ++index) {
    if (rule_table::first_failed(followed[index], values) == followed[index].condition_count)
      return index;
  }
  return followed.size();
}

}  // namespace

std::span<const rule_table::row> rules() {
  return followed;
}

void follow(std::span<const rule_table::row> rows, std::string_view file_name,
            std::span<const std::string_view> flag_names) {
  if (rows.size() > rule_table::most_rows || flag_names.size() > rule_table::most_flags)
    check::fail("index check failed", __builtin_FILE(), __builtin_LINE());
  followed = rows;
  followed_flags = flag_names;
  flags = 0;  // the flags of other rules mean nothing to these
  looked_at = program_terms;
  for (std::size_t f = 0; f < flag_names.size(); ++f)
    looked_at.at(static_cast<std::size_t>(term::flag_1) + f) = true;
  for (const rule_table::row& r : rows) {
    for (std::size_t at = 0; at < r.condition_count; ++at)
      looked_at.at(static_cast<std::size_t>(r.conditions[at].on)) = true;
  }
  looks_at_nearest = looked_at.at(static_cast<std::size_t>(term::nearer_above)) ||
                     looked_at.at(static_cast<std::size_t>(term::nearer_below));
  // The bare name, as a source file's is: the message has room for every term.
  const std::size_t slash = file_name.rfind('/');
  followed_file = slash == std::string_view::npos ? file_name : file_name.substr(slash + 1);
  first_row = first_rows_of(rows);
}

std::span<const std::string_view> flag_names() {
  return followed_flags;
}

rule_table::term_values terms() {
  return rule_table::values_of(reading_now(true));
}

rule choose() {
  const rule_table::term_values values = rule_table::values_of(reading_now(false));
  const std::size_t combination = combination_of(values);
  if (combination >= first_row.size())
    check::fail("index check failed", __builtin_FILE(), __builtin_LINE());
  const std::size_t chosen = first_holding_from(first_row[combination], values);
  if (chosen == followed.size()) {
    const char* message = no_rule_message(values);
    if (!followed_file.empty()) check::fail_as(message);
    check::fail(message, __builtin_FILE(), __builtin_LINE());
  }
  return static_cast<rule>(chosen);
}

void carry_out(rule chosen) {
  if (chosen >= followed.size())
    check::fail("index check failed", __builtin_FILE(), __builtin_LINE());
  const rule_table::row& row = followed[chosen];
  const rule_table::event_row& fired = rule_table::of(row.fires);
  if (!followed_file.empty()) check_start(row);
  fire(fired.fires);
  if (fired.fires != event::nothing) console::put_line(fired.message);
  if (!followed_file.empty()) check_invariants(row);
  if (fired.door_closing == rule_table::door_way::set_closing) door_closing = true;
  if (fired.door_closing == rule_table::door_way::set_opening) door_closing = false;
  flags = rule_table::flags_after(row, flags);
}

void controller() {
  carry_out(choose());
}

}  // namespace controller_package
