#pragma once

// The elevator's state, the events that change it and the status report that shows it.
// Initialisation sets the state and the events change it; the tools' snapshot puts a
// whole state back (control/program_snapshot.hpp). Every other part reads it here.

#include <cstdint>

#include "model/button_package.hpp"
#include "model/direction_package.hpp"
#include "model/door_package.hpp"
#include "model/motor_package.hpp"

namespace elevator {

extern std::int32_t floor;                                            // where the cabin is
extern direction_package::direction_type direction;                   // of travel or next service
extern motor_package::motor_type motor;                               // the hoisting motor
extern door_package::door_type door;                                  // the cabin door
extern button_package::floor_buttons_array_type floor_buttons_array;  // in the cabin
extern button_package::up_buttons_array_type up_buttons_array;        // on the landings
extern button_package::down_buttons_array_type down_buttons_array;    // on the landings

// Floor 0, UP, STOPPED, door OPEN, nothing pressed.
void initialisation();

// The floor is 0 to top_floor, WINDING goes UP, UNWINDING goes DOWN, and a running motor
// has the door closed. Any buttons may be pressed in any state.
bool invariants(std::int32_t at_floor, direction_package::direction_type going,
                motor_package::motor_type motor_state, door_package::door_type door_position,
                const button_package::floor_buttons_array_type& floor_buttons,
                const button_package::up_buttons_array_type& up_buttons,
                const button_package::down_buttons_array_type& down_buttons);

// The events. None tests whether it is enabled, refuses or writes: the part that fires
// one decides first and announces it afterwards.

void movesup();    // one floor higher, overflow-checked
void movesdown();  // one floor lower, overflow-checked

void changesdirectionup_currentfloor();    // UP, for the up button here
void changesdirectionup_upfloor();         // UP, for requests above
void changesdirectiondown_currentfloor();  // DOWN, for the down button here
void changesdirectiondown_downfloor();     // DOWN, for requests below

void motorwinds();              // WINDING
void motorunwinds();            // UNWINDING
void motorstopsserverequest();  // STOPPED at a floor with a request to serve
void motorstopsnorequest();     // STOPPED with nothing left ahead

void dooropen2half();    // HALF, closing
void doorhalf2closed();  // CLOSED
// The door opens by half; each clears the floor button here and the landing button here
// for its direction, where the floor has one.
void doorclosed2half_up();
void doorclosed2half_down();
void doorhalf2open_up();
void doorhalf2open_down();

void floorbuttonpresses(std::int32_t button);  // index-checked against 0 to 6
void upbuttonpresses(std::int32_t button);     // index-checked against 0 to 5
void downbuttonpresses(std::int32_t button);   // index-checked against 1 to 6

// Writes the six-line status report to standard output.
void put();

}  // namespace elevator
