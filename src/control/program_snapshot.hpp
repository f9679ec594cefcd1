#pragma once

// The elevator's state taken from the program running in this process, and put back:
// the elevator's seven variables and the controller's door_closing. For the tools and the
// tests that run the program's modules; the program itself never takes its state as a
// value.

#include "model/snapshot.hpp"

namespace snapshot {

// The state that the elevator's variables and the controller's door_closing hold.
state of_program();

// Puts the state into the elevator's variables and the controller's door_closing; buttons
// that the floor does not have are left alone.
void put_into_program(const state& s);

}  // namespace snapshot
