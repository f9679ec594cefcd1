// The process entry: opens the console, runs the simulation, and ends normally with
// status 0 or through the fatal end with status 1. Errors travel as exceptions from
// wherever they arise to here, and nothing on the way handles them.

#include "main.hpp"

#include "console/console.hpp"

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
