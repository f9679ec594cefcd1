#pragma once

// Reading a run of the elevator program from what it wrote, and what is made of it: a
// summary and a space-time diagram.

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace trace {

constexpr int floors = 7;
enum class kind { floor, up, down };
constexpr std::array<const char*, 3> kind_names = {"floor", "up", "down"};

// Thrown when the text is not a run's output: the line where reading stopped.
struct rejection {
  std::size_t line;
  std::string what;
};

// The state a status report shows.
struct status {
  int floor = 0;
  std::string motor, direction, door;
  // pressed[kind][floor]
  std::array<std::array<bool, floors>, 3> pressed{};
};

struct request {
  kind button = kind::floor;
  int floor = 0;
  int pressed_in = 0;   // the cycle of the press
  int cleared_in = -1;  // the cycle whose controller step cleared it, or -1
};

struct run {
  status start;
  std::vector<status> after;  // the state at the end of each cycle, from cycle 1
  std::vector<request> requests;
  int moves = 0;     // floors travelled
  int stops = 0;     // of the motor
  int openings = 0;  // times the door opened fully
};

// Reads a run from the text that the program wrote; throws rejection otherwise.
run read_run(std::string text);

// Cycles, floors travelled, stops, door openings, the waits of served requests by kind,
// and the requests still pending.
std::string summary(const run& r);

// The run as an SVG space-time diagram.
std::string svg(const run& r);

}  // namespace trace
