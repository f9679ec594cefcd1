#pragma once

// The elevator's state as one value: the four state variables, the pressed buttons by
// kind and floor, and the controller's flags beside them. The tools read, keep and
// compare the state as this value, whether they take it from the program running in
// their process or from the status reports it wrote. Nothing here is run by the program.

#include <array>
#include <cstddef>
#include <cstdint>

#include "model/direction_package.hpp"
#include "model/door_package.hpp"
#include "model/floor_package.hpp"
#include "model/motor_package.hpp"
#include "model/texts.hpp"

namespace snapshot {

using texts::button_kind;

constexpr std::size_t floors = static_cast<std::size_t>(floor_package::top_floor) + 1;

// pressed[kind][floor]; false where the floor has no button of the kind.
using pressed_buttons = std::array<std::array<bool, floors>, texts::button_kinds.size()>;

struct state {
  std::int32_t floor = 0;
  direction_package::direction_type direction = direction_package::direction_type::UP;
  motor_package::motor_type motor = motor_package::motor_type::STOPPED;
  door_package::door_type door = door_package::door_type::OPEN;
  bool door_closing = false;  // the controller's memory of the door's way: on its way to closed
  pressed_buttons pressed{};
  std::uint8_t flags = 0;  // a rules file's flags of the controller, flag_1 as bit 0

  friend constexpr bool operator==(const state&, const state&) = default;
};

// True when the floor has a button of the kind.
constexpr bool has_button(button_kind kind, std::int32_t floor) {
  return floor >= texts::of(kind).first && floor <= texts::of(kind).last;
}

// True when the kind's button of the floor is pressed; false where there is none.
constexpr bool is_pressed(const state& s, button_kind kind, std::int32_t floor) {
  return has_button(kind, floor) &&
         s.pressed[static_cast<std::size_t>(kind)][static_cast<std::size_t>(floor)];
}

// True when two states show the same status report: all but the controller's flags.
constexpr bool report_the_same(const state& a, const state& b) {
  return a.floor == b.floor && a.direction == b.direction && a.motor == b.motor &&
         a.door == b.door && a.pressed == b.pressed;
}

}  // namespace snapshot
