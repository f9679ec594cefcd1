/*
 * Turns a state into its dense number and back, into words, and into the form with one pressed
 * flag per kind and floor. number_of packs the fields as digits of a mixed-radix number and
 * state_of peels them off in reverse, so the two must change together, along with the arithmetic
 * in state_number. The sizes depend on how many flags the rules in force declare, so a number is
 * meaningful only under those rules.
 */
#include "state.hpp"

#include <span>
#include <string_view>

#include "console/console.hpp"
#include "control/controller_package.hpp"
#include "model/floor_package.hpp"

namespace verify {

namespace {

using direction_package::direction_type;
using door_package::door_type;
using motor_package::motor_type;

}  // namespace

std::uint32_t control_parts() {
  return parts_without_flags << controller_package::flag_names().size();
}

std::uint32_t state_numbers() {
  return control_parts() * part_size;
}

button button_of(int bit) {
  for (const button_kind kind : texts::button_kinds) {
    const int first = first_bit_of(kind);
    if (bit >= first && bit < first + buttons_of(kind))
      return {kind, texts::of(kind).first + bit - first};
  }
  // A bit outside every kind's range ends here; button_bit gives 0 for floor -1, so the result
  // matches no button.
  return {button_kind::floor, -1};
}

std::string button_name(int bit) {
  const button b = button_of(bit);
  return std::string(texts::of(b.kind).name) + " " + std::to_string(b.floor);
}

// With direction value 1, the other digits 0 and no flags, floor 2 gives part (2 * 2 + 1) * 3 * 3
// * 2 = 90. The floor must lie in the building: one above the top would read back as floor 0 with
// flag_1 set.
state_number number_of(const state& s) {
  auto control = static_cast<std::uint32_t>(s.floor);
  control = control * direction_values + static_cast<std::uint32_t>(s.direction);
  control = control * motor_values + static_cast<std::uint32_t>(s.motor);
  control = control * door_values + static_cast<std::uint32_t>(s.door);
  control = control * door_way_values + (s.door_closing ? 1U : 0U);
  control += std::uint32_t{s.flags} * parts_without_flags;
  return state_number::of(control, s.buttons);
}

state state_of(state_number number) {
  state s;
  s.buttons = number.buttons();
  // The flags are the highest digit and come off first; otherwise they would end up in the floor.
  std::uint32_t control = number.part() % parts_without_flags;
  s.flags = static_cast<std::uint8_t>(number.part() / parts_without_flags);
  s.door_closing = control % door_way_values == 1;
  control /= door_way_values;
  s.door = static_cast<door_type>(control % door_values);
  control /= door_values;
  s.motor = static_cast<motor_type>(control % motor_values);
  control /= motor_values;
  s.direction = static_cast<direction_type>(control % direction_values);
  s.floor = static_cast<std::int32_t>(control / direction_values);
  return s;
}

std::string describe(const state& s) {
  std::string text = "floor ";
  text += std::to_string(s.floor);
  for (const std::string_view part :
       {console::image(s.direction), console::image(s.motor), console::image(s.door)}) {
    text += ", ";
    text += part;
  }
  text += s.door_closing ? ", closing" : ", not closing";
  const std::span<const std::string_view> flags = controller_package::flag_names();
  for (std::size_t f = 0; f < flags.size(); ++f) {
    text += ((s.flags >> f) & 1U) != 0 ? ", " : ", not ";
    text += flags[f];
  }
  text += ", pressed:";
  if (s.buttons == 0) return text + " none";
  for (int bit = 0; bit < button_count; ++bit) {
    if ((s.buttons & 1U << static_cast<unsigned>(bit)) == 0) continue;
    text += ' ';
    text += button_name(bit);
  }
  return text;
}

snapshot::state unpacked(const state& s) {
  snapshot::state value{s.floor, s.direction, s.motor, s.door, s.door_closing, {}, s.flags};
  for (const button_kind kind : texts::button_kinds) {
    for (std::int32_t f = texts::of(kind).first; f <= texts::of(kind).last; ++f) {
      // Indexed by the floor itself, not from the kind's first floor; entries for floors without
      // such a button stay false.
      value.pressed[static_cast<std::size_t>(kind)][static_cast<std::size_t>(f)] =
          (s.buttons & button_bit(kind, f)) != 0;
    }
  }
  return value;
}

state packed(const snapshot::state& s) {
  state compact{s.floor, s.direction, s.motor, s.door, s.door_closing, 0, s.flags};
  for (const button_kind kind : texts::button_kinds) {
    for (std::int32_t f = texts::of(kind).first; f <= texts::of(kind).last; ++f) {
      if (s.pressed[static_cast<std::size_t>(kind)][static_cast<std::size_t>(f)])
        compact.buttons |= button_bit(kind, f);
    }
  }
  return compact;
}

}  // namespace verify
