// The process entry: opens the console, runs the simulation, and ends normally with
// status 0. Any error ends the program where it is raised, through the fatal end with
// status 1: nothing on the way handles it, and no memory is needed to get there.

#include "main.hpp"

#include "console/console.hpp"

int main() {
  console::open();
  console::end_where_raised();
  program::main();
  console::close();
  return 0;
}
