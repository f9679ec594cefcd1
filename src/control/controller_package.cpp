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

namespace {

using direction_package::direction_type;
using door_package::door_type;
using floor_package::top_floor;
using motor_package::motor_type;
using rule_table::event;
using rule_table::term;

// The terms' values as one number, a bit a term: a combination.
constexpr std::size_t combinations = std::size_t{1} << rule_table::term_count;
constexpr rule_table::term_values values_of_combination(std::size_t bits) {
  rule_table::term_values values{};
  for (std::size_t t = 0; t < rule_table::term_count; ++t)
    values[t] = ((bits >> t) & 1U) != 0;
  return values;
}

// For every combination of the terms, the first row that holds there (the rows' count
// where none does), worked out once for the rules given: a step looks its rule up.
using first_rows = std::array<rule, combinations>;
constexpr first_rows first_rows_of(std::span<const rule_table::row> rows) {
  first_rows first{};
  for (std::size_t bits = 0; bits < combinations; ++bits)
    first[bits] = static_cast<rule>(rule_table::first_holding(rows, values_of_combination(bits)));
  return first;
}

// The rules followed: the program's own unless a variant gave others, and the rules file
// they were read from (empty for the program's own), which a state of no row names.
std::span<const rule_table::row> followed = rule_table::program_rows;
std::string_view followed_file;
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

// The term's bit in a combination, set when the term holds.
constexpr std::size_t bit(term t, bool holds) {
  return holds ? std::size_t{1} << static_cast<std::size_t>(t) : 0;
}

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
    if (!values[t]) continue;
    fault << (any ? ", " : " ") << rule_table::term_identifiers[t];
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
  if (broken.empty()) return;
  fault = {};
  fault << followed_file << ": row " << fired.name << " broke an invariant: " << broken;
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

// The combination of the terms in the elevator's state and door_closing, as the step
// begins; the checks on the floor's neighbours, the landing arrays and the door are made
// here.
std::size_t combination_now() {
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

  // The floor button here counts for both directions; the landing arrays are read only
  // where the floor has such a button.
  const bool floor_button_here = elevator::floor_buttons_array.at(f);
  const bool up_button_here = f != top_floor && elevator::up_buttons_array.at(f);
  const bool down_button_here = f != 0 && elevator::down_buttons_array.at(f);
  const bool running = elevator::motor != motor_type::STOPPED;
  // The door is chosen by only while the motor is stopped, and tested first.
  const door_type door =
      running ? elevator::door
              : check::valid(elevator::door, door_package::first_door, door_package::last_door);
  const bool going_up = elevator::direction == direction_type::UP;

  return bit(term::motor_running, running) | bit(term::door_open, door == door_type::OPEN) |
         bit(term::door_half, door == door_type::HALF) |
         bit(term::door_closed, door == door_type::CLOSED) | bit(term::door_closing, door_closing) |
         bit(term::going_up, going_up) |
         bit(term::request_here_up, floor_button_here || up_button_here) |
         bit(term::request_here_down, floor_button_here || down_button_here) |
         bit(term::request_above, floor_request_above || up_request_above || down_request_above) |
         bit(term::request_below, floor_request_below || up_request_below || down_request_below) |
         bit(term::other_way_here, going_up ? down_button_here : up_button_here);
}

}  // namespace

std::span<const rule_table::row> rules() {
  return followed;
}

void follow(std::span<const rule_table::row> rows, std::string_view file_name) {
  if (rows.size() > rule_table::most_rows)
    check::fail("index check failed", __builtin_FILE(), __builtin_LINE());
  followed = rows;
  // The bare name, as a source file's is: the message has room for every term.
  const std::size_t slash = file_name.rfind('/');
  followed_file = slash == std::string_view::npos ? file_name : file_name.substr(slash + 1);
  first_row = first_rows_of(rows);
}

rule_table::term_values terms() {
  return values_of_combination(combination_now());
}

rule choose() {
  const std::size_t combination = combination_now();
  if (combination >= first_row.size())
    check::fail("index check failed", __builtin_FILE(), __builtin_LINE());
  const std::size_t chosen = first_row[combination];
  if (chosen == followed.size()) {
    const char* message = no_rule_message(values_of_combination(combination));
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
  if (fired.door_closing == rule_table::flag::set_closing) door_closing = true;
  if (fired.door_closing == rule_table::flag::set_opening) door_closing = false;
}

void controller() {
  carry_out(choose());
}

}  // namespace controller_package
