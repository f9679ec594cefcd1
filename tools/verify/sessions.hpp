#pragma once

// Sessions: the input that drives the real program to a state, and on from there, as
// the panel reads it.

#include <cstdint>
#include <string>

#include "exploration.hpp"

namespace verify {

// The panel's input for one press of the button with the given bit.
std::string press_input(int bit);

// The input from the program's start to the state, whose panel then waits for more.
std::string input_to(const exploration& x, state_number target);

// From the state where b has just been pressed: the presses that keep b waiting
// longest, cycle after cycle, until the cycle that clears it; then n.
std::string worst_wait_input(const exploration& x, state_number t, std::uint32_t b);

// From a state, cycles without presses for the given count; then n.
std::string cycles_then_end(int cycles);

// Why presses at the floor where the stopped cabin stands are left out of the waits: a
// passenger who keeps pressing that floor's button holds the elevator there, and a
// request elsewhere waits for ever. The session is its start followed by a loop that
// repeats without end; the loop is empty when the controller has no such loop.
struct endless_wait {
  int bit = 0;  // the button that waits
  std::string start;
  std::string loop;
};
endless_wait endless_wait_session(controller_step step);

}  // namespace verify
