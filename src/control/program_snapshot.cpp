/*
 * Copies the running program's global elevator and controller variables into one state value, and
 * writes such a value back over them.
 */
#include "control/program_snapshot.hpp"

#include "control/controller_package.hpp"
#include "model/elevator.hpp"

namespace snapshot {

namespace {

// The floor number itself is the index, not its distance from Array::first: an array starting at
// floor 1 fills from entry 1, and entries outside its range keep what they held.
template <typename Array>
void read_pressed(const Array& buttons, std::array<bool, floors>& into) {
  for (std::int32_t f = Array::first; f <= Array::last; ++f) {
    into[static_cast<std::size_t>(f)] = buttons.at(f);
  }
}

template <typename Array>
void write_pressed(const std::array<bool, floors>& from, Array& buttons) {
  for (std::int32_t f = Array::first; f <= Array::last; ++f) {
    buttons.at(f) = from[static_cast<std::size_t>(f)];
  }
}

constexpr auto floor_kind = static_cast<std::size_t>(button_kind::floor);
constexpr auto up_kind = static_cast<std::size_t>(button_kind::up);
constexpr auto down_kind = static_cast<std::size_t>(button_kind::down);

}  // namespace

state of_program() {
  // The values go in by position, so their order must match the members of state. The empty braces
  // start the buttons as not pressed, which floors without such a button keep.
  state s{elevator::floor,
          elevator::direction,
          elevator::motor,
          elevator::door,
          controller_package::door_closing,
          {},
          controller_package::flags};
  read_pressed(elevator::floor_buttons_array, s.pressed[floor_kind]);
  read_pressed(elevator::up_buttons_array, s.pressed[up_kind]);
  read_pressed(elevator::down_buttons_array, s.pressed[down_kind]);
  return s;
}

void put_into_program(const state& s) {
  elevator::floor = s.floor;
  elevator::direction = s.direction;
  elevator::motor = s.motor;
  elevator::door = s.door;
  controller_package::door_closing = s.door_closing;
  controller_package::flags = s.flags;
  write_pressed(s.pressed[floor_kind], elevator::floor_buttons_array);
  write_pressed(s.pressed[up_kind], elevator::up_buttons_array);
  write_pressed(s.pressed[down_kind], elevator::down_buttons_array);
}

}  // namespace snapshot
