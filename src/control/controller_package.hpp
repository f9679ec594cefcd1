#pragma once

// The controller decides, once per cycle, what the elevator does next: it fires at most
// one direction, motor or door event and announces it with one line.

#include <cstdint>

namespace controller_package {

// True while the door, now HALF, is closing (it came from OPEN); false while it opens.
// The door can be HALF either way, so the flag remembers which.
extern bool door_closing;

// One rule per row of the controller's table.
enum class rule : std::uint8_t {
  // Motor stopped, door closed, going up.
  open_going_up,        // serve the floor button or the up button here
  start_winding,        // requests above
  turn_down_for_here,   // the down button here
  turn_down_for_below,  // requests below
  idle_going_up,        // nothing to do
  // Motor stopped, door closed, going down.
  open_going_down,    // serve the floor button or the down button here
  start_unwinding,    // requests below
  turn_up_for_here,   // the up button here
  turn_up_for_above,  // requests above
  idle_going_down,    // nothing to do
  // Motor stopped, door half and closing.
  reopen_going_up,            // a request here for going up
  finish_closing_going_up,    // otherwise
  reopen_going_down,          // a request here for going down
  finish_closing_going_down,  // otherwise
  // Motor stopped, door half and opening: it always opens fully.
  finish_opening_going_up,
  finish_opening_going_down,
  // Motor stopped, door open: it always starts closing.
  start_closing,
  // Motor running: stop or go on.
  stop_to_serve_going_up,    // a request here for going up
  stop_at_end_going_up,      // nothing left above
  keep_winding,              // otherwise
  stop_to_serve_going_down,  // a request here for going down
  stop_at_end_going_down,    // nothing left below
  keep_unwinding,            // otherwise
};
constexpr int rule_count = static_cast<int>(rule::keep_unwinding) + 1;

// The rule that applies to the elevator's state and door_closing. Changes nothing.
rule choose();

// Fires the rule's event, writes its line and updates door_closing.
void carry_out(rule chosen);

// One controller step: carry_out(choose()).
void controller();

}  // namespace controller_package
