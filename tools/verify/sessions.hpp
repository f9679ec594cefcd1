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

// A session that shows that something never ends: from its start to a state, then a loop
// of cycles back to that state, run three times; the panel then waits in the loop's first
// cycle again. The cycles that repeat for ever are counted as elevator-trace counts them,
// from 1; they are 0 when no loop was found (the way ended).
struct lasso {
  std::string session;
  int first_cycle = 0;
  int last_cycle = 0;
};

// From the state t, which `to_t` drives the program to: cycle after cycle, the presses
// that keep the button b pending longest (with b 0, no presses and no button), until a
// state comes again; no loop when b is cleared or the elevator comes to rest first.
lasso loop_from(const exploration& x, state_number t, const std::string& to_t, std::uint32_t b);

// "cycles 7-18 repeat for ever", or "cycle 7 repeats for ever".
std::string repeating(const lasso& loop);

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
