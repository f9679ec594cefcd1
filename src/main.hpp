#pragma once

// The main procedure: the whole simulation, from the first status report to the answer
// that ends it. It is defined here so that in-process harnesses run the very same loop
// as the program; the process entry around it is in main.cpp.

#include "actors/elevator_package.hpp"
#include "actors/user_package.hpp"
#include "console/console.hpp"
#include "control/controller_package.hpp"
#include "model/elevator.hpp"
#include "model/texts.hpp"

namespace program {

// Runs cycles while the answer is y: the panel, one controller step, one cabin step, the
// report and the question. The first cycle runs without a question.
inline void main() {
  char answer = texts::continue_answer;
  elevator::initialisation();
  elevator::put();
  while (answer == texts::continue_answer) {
    user_package::user();
    controller_package::controller();
    elevator_package::cabin();
    elevator::put();
    console::put(texts::continue_prompt);
    answer = console::get_char();
  }
}

}  // namespace program
