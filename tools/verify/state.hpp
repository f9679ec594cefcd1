#pragma once

// The explorer's view of the elevator: the buttons as bits, a state as what stands at
// the start of a controller step, and the dense number by which every array of the
// exploration is indexed.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>

#include "model/direction_package.hpp"
#include "model/door_package.hpp"
#include "model/motor_package.hpp"
#include "model/snapshot.hpp"
#include "model/texts.hpp"

namespace verify {

using texts::button_kind;

// The buttons as bits: the floor buttons first, then the up buttons, then the down
// buttons, each kind from its lowest floor.
constexpr int buttons_of(button_kind kind) {
  return texts::of(kind).last - texts::of(kind).first + 1;
}
constexpr int first_bit_of(button_kind kind) {
  int bit = 0;
  for (const button_kind earlier : texts::button_kinds) {
    if (earlier == kind) break;
    bit += buttons_of(earlier);
  }
  return bit;
}
constexpr int button_count =
    buttons_of(button_kind::floor) + buttons_of(button_kind::up) + buttons_of(button_kind::down);

// The bit of every kind's button at every floor; 0 where the floor has no such button.
constexpr int floors = buttons_of(button_kind::floor);
using button_bit_table = std::array<std::array<std::uint32_t, floors>, texts::button_kinds.size()>;
constexpr button_bit_table make_button_bits() {
  button_bit_table bits{};
  for (const button_kind kind : texts::button_kinds) {
    const texts::button_texts& range = texts::of(kind);
    for (std::int32_t f = range.first; f <= range.last; ++f) {
      bits[static_cast<std::size_t>(kind)][static_cast<std::size_t>(f)] =
          1U << static_cast<unsigned>(first_bit_of(kind) + f - range.first);
    }
  }
  return bits;
}
constexpr button_bit_table button_bits = make_button_bits();

// The bit of a kind's button at a floor; 0 where the floor has no such button.
constexpr std::uint32_t button_bit(button_kind kind, std::int32_t floor) {
  if (floor < 0 || floor >= floors) return 0;
  return button_bits[static_cast<std::size_t>(kind)][static_cast<std::size_t>(floor)];
}

// The buttons of a floor: its floor button and its landing buttons.
constexpr std::uint32_t buttons_at(std::int32_t floor) {
  return button_bit(button_kind::floor, floor) | button_bit(button_kind::up, floor) |
         button_bit(button_kind::down, floor);
}

// The kind and floor of a bit, and its name: "floor 0", "up 3", "down 6".
struct button {
  button_kind kind;
  std::int32_t floor;
};
button button_of(int bit);
std::string button_name(int bit);

struct state {
  std::int32_t floor = 0;
  direction_package::direction_type direction = direction_package::direction_type::UP;
  motor_package::motor_type motor = motor_package::motor_type::STOPPED;
  door_package::door_type door = door_package::door_type::OPEN;
  bool door_closing = false;
  std::uint32_t buttons = 0;
  std::uint8_t flags = 0;  // a rules file's flags, flag_1 as bit 0

  [[nodiscard]] bool running() const { return motor != motor_package::motor_type::STOPPED; }
};

// The values each piece of a control part takes, as its type has them.
constexpr std::uint32_t direction_values = texts::direction_images.size();
constexpr std::uint32_t motor_values = texts::motor_images.size();
constexpr std::uint32_t door_values = texts::door_images.size();
constexpr std::uint32_t door_way_values = 2;  // door_closing

// The states are numbered: the control part (floor, direction, motor, door, its way, and the
// flags of a rules file) times the button sets, plus the buttons. A floor outside the
// building has no number.
constexpr std::uint32_t parts_per_floor =
    direction_values * motor_values * door_values * door_way_values;
// The control parts without a rules file's flags; each flag it declares doubles them.
constexpr std::uint32_t parts_without_flags =
    static_cast<std::uint32_t>(buttons_of(button_kind::floor)) * parts_per_floor;
constexpr std::uint32_t part_size = 1U << static_cast<unsigned>(button_count);
constexpr std::uint32_t all_buttons = part_size - 1;

// The control parts and the states of the rules in force.
std::uint32_t control_parts();
std::uint32_t state_numbers();

// A state's number, kept apart from the program's state and from plain integers. A
// control part is numbered ((floor * 2 + direction) * 3 + motor) * 3 + door, times 2,
// plus the door's way, plus the flags of a rules file times the parts without them; what the
// explorer asks of a state most is read straight from it. Trivial to construct, so that
// the chains the explorer walks cost nothing to set up.
struct state_number {
  std::uint32_t value;

  static constexpr state_number of(std::uint32_t part, std::uint32_t buttons) {
    return {part * part_size + buttons};
  }
  [[nodiscard]] constexpr std::uint32_t part() const { return value / part_size; }
  [[nodiscard]] constexpr std::uint32_t buttons() const { return value % part_size; }
  [[nodiscard]] constexpr std::int32_t floor() const {
    return static_cast<std::int32_t>(part() % parts_without_flags / parts_per_floor);
  }
  [[nodiscard]] constexpr bool stopped() const {
    return static_cast<motor_package::motor_type>(part() / (door_values * door_way_values) %
                                                  motor_values) ==
           motor_package::motor_type::STOPPED;
  }
  [[nodiscard]] constexpr bool holds(std::uint32_t bits) const { return (value & bits) != 0; }
  [[nodiscard]] constexpr state_number with(std::uint32_t bits) const { return {value | bits}; }
  [[nodiscard]] constexpr state_number without(std::uint32_t bits) const { return {value & ~bits}; }
  // The buttons the panel may press: all but those of the floor where the stopped cabin
  // stands.
  [[nodiscard]] constexpr std::uint32_t allowed_presses() const {
    return stopped() ? all_buttons & ~buttons_at(floor()) : all_buttons;
  }
  friend constexpr auto operator<=>(state_number, state_number) = default;
};

// What the terms read of a state's buttons: the buttons of the cabin's floor, and the
// floors from it to the nearest floor with a pressed button above and below (0 for none).
// The states of one control part and one region take the same step, so the explorer may
// take it once a region.
constexpr std::uint32_t regions = 8 * 8 * 8;
// The floors with a pressed button, floor 0 as bit 0.
constexpr std::uint32_t floors_pressed(std::uint32_t buttons) {
  std::uint32_t floors_with = 0;
  for (const button_kind kind : texts::button_kinds) {
    const std::uint32_t of_kind = buttons >> static_cast<unsigned>(first_bit_of(kind)) &
                                  ((1U << static_cast<unsigned>(buttons_of(kind))) - 1);
    floors_with |= of_kind << static_cast<unsigned>(texts::of(kind).first);
  }
  return floors_with;
}
// The distances of a region to the nearest floors with a pressed button above and below,
// by the cabin's floor and the floors with a pressed button, as region_of packs them.
using region_distance_table =
    std::array<std::array<std::uint16_t, std::size_t{1} << static_cast<unsigned>(floors)>, floors>;
constexpr region_distance_table make_region_distances() {
  region_distance_table distances{};
  for (std::int32_t here = 0; here < floors; ++here) {
    for (std::uint32_t floors_with = 0; floors_with < distances[0].size(); ++floors_with) {
      std::uint32_t above = 0;
      std::uint32_t below = 0;
      for (std::int32_t distance = floors - 1; distance >= 1; --distance) {
        const std::int32_t up = here + distance;
        const std::int32_t down = here - distance;
        if (up < floors && (floors_with >> static_cast<unsigned>(up) & 1U) != 0)
          above = static_cast<std::uint32_t>(distance);
        if (down >= 0 && (floors_with >> static_cast<unsigned>(down) & 1U) != 0)
          below = static_cast<std::uint32_t>(distance);
      }
      distances[static_cast<std::size_t>(here)][floors_with] =
          static_cast<std::uint16_t>(above << 3U | below << 6U);
    }
  }
  return distances;
}
constexpr region_distance_table region_distances = make_region_distances();

constexpr std::uint32_t region_of(state_number t) {
  const std::int32_t here = t.floor();
  const std::uint32_t buttons = t.buttons();
  std::uint32_t region = (buttons & button_bit(button_kind::floor, here)) != 0 ? 1U : 0U;
  if ((buttons & button_bit(button_kind::up, here)) != 0) region |= 2U;
  if ((buttons & button_bit(button_kind::down, here)) != 0) region |= 4U;
  return region | region_distances[static_cast<std::size_t>(here)][floors_pressed(buttons)];
}

state_number number_of(const state& s);
state state_of(state_number number);
std::string describe(const state& s);

// The state as one value of the elevator's state, and back.
snapshot::state unpacked(const state& s);
state packed(const snapshot::state& s);

}  // namespace verify
