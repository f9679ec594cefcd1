/*
 * Moves the shared elevator state at most one floor per call and then announces the move. The
 * floor tests keep the cabin between 0 and top_floor; otherwise nothing changes or is printed.
 */
#include "actors/elevator_package.hpp"

#include "console/console.hpp"
#include "model/elevator.hpp"
#include "model/floor_package.hpp"
#include "model/texts.hpp"

namespace elevator_package {

void cabin() {
  using motor_package::motor_type;
  if (elevator::floor != floor_package::top_floor && elevator::motor == motor_type::WINDING) {
    elevator::movesup();
    console::put_line(texts::moves_up);
  } else if (elevator::floor != 0 && elevator::motor == motor_type::UNWINDING) {
    elevator::movesdown();
    console::put_line(texts::moves_down);
  }
}

}  // namespace elevator_package
