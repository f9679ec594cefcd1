// The process entry: opens the console, runs the simulation while the answer is y, and
// ends normally with status 0 or through the fatal end with status 1.

#include "actors/elevator_package.hpp"
#include "actors/user_package.hpp"
#include "console/console.hpp"
#include "control/controller_package.hpp"
#include "model/elevator.hpp"

namespace program {

// One cycle: the panel, one controller step, one cabin step, the report and the question.
// The first cycle runs without a question.
void main() {
  char answer = 'y';
  elevator::initialisation();
  elevator::put();
  while (answer == 'y') {
    user_package::user();
    controller_package::controller();
    elevator_package::cabin();
    elevator::put();
    console::put(" Continue? ");
    answer = console::get_char();
  }
}

}  // namespace program

int main() {
  console::open();
  try {
    program::main();
    console::close();
  } catch (const console::error& failure) {
    console::fatal_end(failure);
  }
  return 0;
}
