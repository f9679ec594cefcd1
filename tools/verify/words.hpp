#pragma once

// A control part's states as words of 64 bits, as the work on sets of states takes them.

#include <cstdint>

#include "state.hpp"

namespace verify {

// A part's states as bits stand in words of 64: the low six bits of the buttons (the floor
// buttons of floors 0 to 5) pick the bit, the others the word.
constexpr unsigned low_bits = 6;
constexpr std::uint32_t low_buttons = (1U << low_bits) - 1;

// The bits of a word whose state holds the low button `bit`.
constexpr std::uint64_t positions_holding(unsigned bit) {
  std::uint64_t positions = 0;
  for (unsigned at = 0; at < 64; ++at)
    positions |= ((at >> bit & 1U) != 0 ? std::uint64_t{1} : 0U) << at;
  return positions;
}

// A state's place among the states of its part that hold the button `bit`: its buttons
// with that bit taken out. They are half of the part's states.
constexpr std::uint32_t without_bit(std::uint32_t buttons, unsigned bit) {
  return (buttons >> (bit + 1U)) << bit | (buttons & ((1U << bit) - 1U));
}

// The states of a word that hold the button `bit`, at their places (without_bit): the
// first place, and the states as bits from it. A low button's states stand in runs
// within the word, squeezed together here into its half of the places.
struct places_holding {
  std::uint32_t first = 0;
  std::uint64_t states = 0;
};
constexpr places_holding places_of(std::uint32_t word, std::uint64_t states, unsigned bit) {
  if (bit >= low_bits) return {without_bit(word, bit - low_bits) * 64, states};
  const unsigned run = 1U << bit;
  const std::uint64_t run_bits = (std::uint64_t{1} << run) - 1;
  std::uint64_t squeezed = 0;
  for (unsigned at = 0; at < 32U / run; ++at)
    squeezed |= (states >> ((2 * at + 1) * run) & run_bits) << (at * run);
  return {word * 32, squeezed};
}

// Sixteen bits, each spread to the lowest of four: a figure of four bits a state.
constexpr std::uint64_t spread_to_fours(std::uint64_t sixteen) {
  sixteen = (sixteen | sixteen << 24U) & 0x000000FF000000FFULL;
  sixteen = (sixteen | sixteen << 12U) & 0x000F000F000F000FULL;
  sixteen = (sixteen | sixteen << 6U) & 0x0303030303030303ULL;
  return (sixteen | sixteen << 3U) & 0x1111111111111111ULL;
}
// The lowest of each four bits, gathered into sixteen.
constexpr std::uint64_t gather_fours(std::uint64_t fours) {
  fours &= 0x1111111111111111ULL;
  fours = (fours | fours >> 3U) & 0x0303030303030303ULL;
  fours = (fours | fours >> 6U) & 0x000F000F000F000FULL;
  fours = (fours | fours >> 12U) & 0x000000FF000000FFULL;
  return (fours | fours >> 24U) & 0xFFFFU;
}

// What a region reads of a word's own buttons: the floors they press (bits 0 to 6), and of
// the cabin's floor the up button (bit 7), the down button (bit 8) and the floor button
// (bit 9) where it is not a low one. Every state of a word has the key of its word.
constexpr std::uint32_t word_keys = 1U << 10U;
inline std::uint32_t key_of_word(std::int32_t floor, std::uint32_t word) {
  const std::uint32_t buttons = word << low_bits;
  std::uint32_t key = floors_pressed(buttons);
  if ((buttons & button_bit(button_kind::up, floor)) != 0) key |= 1U << 7U;
  if ((buttons & button_bit(button_kind::down, floor)) != 0) key |= 1U << 8U;
  if ((buttons & button_bit(button_kind::floor, floor)) != 0) key |= 1U << 9U;
  return key;
}

// The region of the states of a word with this key and these low buttons.
inline std::uint32_t region_of_key(std::int32_t floor, std::uint32_t key, std::uint32_t low) {
  const std::uint32_t floor_button = button_bit(button_kind::floor, floor);
  const bool pressed_here =
      floor_button <= low_buttons ? (low & floor_button) != 0 : (key >> 9U & 1U) != 0;
  std::uint32_t region = pressed_here ? 1U : 0U;
  region |= (key >> 7U & 1U) << 1U;
  region |= (key >> 8U & 1U) << 2U;
  return region | region_distances.at(static_cast<std::size_t>(floor)).at((key & 0x7FU) | low);
}

}  // namespace verify
