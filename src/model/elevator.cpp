/*
 * Keeps the elevator's state in one set of namespace variables and changes it through small event
 * functions, each making one fixed change. The program's main loop calls initialisation before the
 * first report, then put at the end of every cycle. The events only write; invariants judges a
 * state passed to it and changes nothing. The door-opening events also clear requests at the
 * current floor, so floor and the direction chosen must be right before they run.
 */
#include "model/elevator.hpp"

#include <string_view>

#include "check/check.hpp"
#include "console/console.hpp"
#include "model/floor_package.hpp"
#include "model/texts.hpp"

namespace elevator {

using direction_package::direction_type;
using door_package::door_type;
using motor_package::motor_type;

std::int32_t floor = 0;
direction_type direction = direction_type::UP;
motor_type motor = motor_type::STOPPED;
door_type door = door_type::OPEN;
button_package::floor_buttons_array_type floor_buttons_array;
button_package::up_buttons_array_type up_buttons_array;
button_package::down_buttons_array_type down_buttons_array;

namespace {

// Serves the requests here: the floor button always, and the landing button for the
// direction where this floor has one.
void clear_requests_going_up() {
  floor_buttons_array.at(floor) = false;
  // The up array ends at floor 5, so index 6 must not reach it. At floor 3 this clears floor 3 and
  // up 3, while down 3 stays pressed.
  if (floor != floor_package::top_floor) up_buttons_array.at(floor) = false;
}

void clear_requests_going_down() {
  floor_buttons_array.at(floor) = false;
  // The down array starts at 1, so at floor 0 only the floor button is cleared.
  if (floor != 0) down_buttons_array.at(floor) = false;
}

// One line of the report: the label, then a field and a comma for every pressed button.
template <typename Buttons>
void put_buttons(std::string_view label, const Buttons& buttons) {
  console::put(label);
  // The bounds come from the array's type, so up buttons run 0 to 5 and down buttons 1 to 6. With
  // nothing pressed, the label stands alone on its line.
  for (std::int32_t button = Buttons::first; button <= Buttons::last; ++button) {
    if (buttons.at(button)) {
      console::put_integer(button, console::default_width, console::default_base);
      console::put(texts::field_end);
    }
  }
  console::put_line();
}

}  // namespace

void initialisation() {
  floor = 0;
  direction = direction_type::UP;
  motor = motor_type::STOPPED;
  door = door_type::OPEN;
  floor_buttons_array = {};
  up_buttons_array = {};
  down_buttons_array = {};
}

// Works on its arguments, not the variables above, so a state can be judged without being stored.
bool invariants(std::int32_t at_floor, direction_type going, motor_type motor_state,
                door_type door_position,
                const button_package::floor_buttons_array_type& /*floor_buttons*/,
                const button_package::up_buttons_array_type& /*up_buttons*/,
                const button_package::down_buttons_array_type& /*down_buttons*/) {
  if (at_floor < 0 || at_floor > floor_package::top_floor) return false;
  if (motor_state == motor_type::WINDING && going != direction_type::UP) return false;
  if (motor_state == motor_type::UNWINDING && going != direction_type::DOWN) return false;
  // A stopped motor allows any door position; WINDING with the door HALF fails here.
  return motor_state == motor_type::STOPPED || door_position == door_type::CLOSED;
}

void movesup() {
  // The check covers integer overflow, not top_floor: fired at floor 6, this would give 7, which
  // invariants rejects.
  floor = check::add(floor, 1);
}
void movesdown() {
  floor = check::subtract(floor, 1);
}

void changesdirectionup_currentfloor() {
  direction = direction_type::UP;
}
void changesdirectionup_upfloor() {
  direction = direction_type::UP;
}
void changesdirectiondown_currentfloor() {
  direction = direction_type::DOWN;
}
void changesdirectiondown_downfloor() {
  direction = direction_type::DOWN;
}

void motorwinds() {
  motor = motor_type::WINDING;
}
void motorunwinds() {
  motor = motor_type::UNWINDING;
}
void motorstopsserverequest() {
  motor = motor_type::STOPPED;
}
void motorstopsnorequest() {
  motor = motor_type::STOPPED;
}

void dooropen2half() {
  door = door_type::HALF;
}
void doorhalf2closed() {
  door = door_type::CLOSED;
}

void doorclosed2half_up() {
  door = door_type::HALF;
  clear_requests_going_up();
}

void doorclosed2half_down() {
  door = door_type::HALF;
  clear_requests_going_down();
}

// Clears again because the user's turn comes before each controller step, so a button here may
// have been pressed since the door reached HALF.
void doorhalf2open_up() {
  door = door_type::OPEN;
  clear_requests_going_up();
}

void doorhalf2open_down() {
  door = door_type::OPEN;
  clear_requests_going_down();
}

void floorbuttonpresses(std::int32_t button) {
  floor_buttons_array.at(button) = true;
}
void upbuttonpresses(std::int32_t button) {
  up_buttons_array.at(button) = true;
}
void downbuttonpresses(std::int32_t button) {
  down_buttons_array.at(button) = true;
}

void put() {
  using texts::button_kind;
  console::put_line(texts::report_title);
  console::put(texts::floor_label);
  console::put(console::image(floor));
  console::put(texts::separator);
  console::put(texts::motor_label);
  console::put(
      console::image(check::valid(motor, motor_package::first_motor, motor_package::last_motor)));
  console::put(texts::separator);
  console::put(texts::direction_label);
  console::put(console::image(check::valid(direction, direction_package::first_direction,
                                           direction_package::last_direction)));
  console::put(texts::separator);
  console::put(texts::door_label);
  console::put(
      console::image(check::valid(door, door_package::first_door, door_package::last_door)));
  console::put_line();
  // Each label is paired with its array by hand; put_buttons accepts any pairing, so the compiler
  // would not notice a swap.
  put_buttons(texts::of(button_kind::floor).report_label, floor_buttons_array);
  put_buttons(texts::of(button_kind::up).report_label, up_buttons_array);
  put_buttons(texts::of(button_kind::down).report_label, down_buttons_array);
  console::put_line(texts::report_end);
}

}  // namespace elevator
