#pragma once

// The waits of a button a layer at a time, on sets of states: the states from which the
// button is surely served within k cycles, for k = 1, 2, ..., 64 states a machine word.
// A layer follows from the last by the cycles of each control part's regions, one mask
// of states per successor, and by the presses, an upward closure over the buttons the
// panel may press. For explorations whose cycles are taken a region at a time; the
// figures and the worst wait are those that service.cpp works out a state at a time.
// The chains without presses (chains.hpp) go on the same cycles.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "exploration.hpp"

namespace verify {

// Four threads take a button's layers about as fast as more: a layer is little work, and
// more threads only wait longer for one another between two.
constexpr int threads_a_button = 4;

// One successor of a part's cycles: the part it leads to and the buttons it clears.
struct successor {
  std::uint32_t next = 0;     // the index of the part reached, among the parts reached
  std::uint32_t cleared = 0;  // the buttons cleared
  std::uint32_t cleared_words = 0;
  std::uint64_t cleared_positions = 0;  // the bits holding a low button cleared
  unsigned low_step = 0;                // that button's bit value, 0 where none is cleared

  // The states of a word whose state after the cycle is in the set `after`, or with flip
  // all ones, out of it.
  [[nodiscard]] std::uint64_t before(const std::uint64_t* after, std::uint32_t word,
                                     std::uint64_t flip) const {
    std::uint64_t bits = after[word & ~cleared_words] ^ flip;
    if (low_step == 0) return bits;
    bits &= ~cleared_positions;
    return bits | bits << low_step;
  }
};

// The cycles of a reached part: its successors, and for each key of a word the states of
// the word that go to each of them.
struct part_cycles {
  std::uint32_t part = 0;
  std::int32_t floor = 0;
  std::uint32_t allowed = 0;  // the buttons the panel may press
  std::vector<successor> successors;
  std::vector<std::uint64_t> masks;       // masks[key * successors.size() + s]
  std::vector<std::uint32_t> next_parts;  // the parts its cycles lead to, each once

  // Whether any part its cycles lead to changed, by the flags of the parts reached.
  [[nodiscard]] bool leads_to_change(const std::vector<std::uint8_t>& changed) const {
    return std::any_of(next_parts.begin(), next_parts.end(),
                       [&](std::uint32_t next) { return changed[next] != 0; });
  }
};

// Each reached part's cycles, from its regions' steps, and the key of each of its words.
struct set_cycles {
  std::vector<part_cycles> parts;
  std::vector<std::uint16_t> keys;  // keys[floor * words_per_part + word]

  explicit set_cycles(const exploration& x);
};

// Whether the waits may be worked out in layers: the cycles are known by their regions.
inline bool waits_in_layers(const exploration& x) {
  return x.region_successors.count != 0;
}

// Sets each state's figure to the worst wait of b above it (the most any presses let it
// wait) and returns the worst wait from a state in which b has just been pressed where the
// panel may press it, with the parts where it is found.
struct longest_wait {
  std::uint8_t cycles = 0;
  std::vector<std::uint32_t> parts;
};
longest_wait settle_waits_in_layers(exploration& x, const set_cycles& cycles, std::uint32_t b);

}  // namespace verify
