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
#include "layer_work.hpp"

namespace verify {

// Sets each state's figure to the worst wait of b above it (the most any presses let it
// wait) and returns the worst wait from a state in which b has just been pressed where the
// panel may press it, with the parts where it is found.
struct longest_wait {
  std::uint8_t cycles = 0;
  std::vector<std::uint32_t> parts;
};
longest_wait settle_waits_in_layers(exploration& x, const set_cycles& cycles, std::uint32_t b);

}  // namespace verify
