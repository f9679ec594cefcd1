#pragma once

// Reading a run of the elevator program from what it wrote, and what is made of it: a
// summary and a space-time diagram. The run is read in one pass; what the summary needs
// is bounded by the number of buttons, and the cycles themselves are kept only for a
// drawing.

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "model/button_package.hpp"
#include "model/floor_package.hpp"

namespace trace {

constexpr int floors = floor_package::top_floor + 1;

enum class kind : std::uint8_t { floor, up, down };
constexpr std::array<const char*, 3> kind_names = {"floor", "up", "down"};

// The first and last floor that has a button of the kind.
constexpr std::array<int, 3> first_floor = {button_package::floor_buttons_array_type::first,
                                            button_package::up_buttons_array_type::first,
                                            button_package::down_buttons_array_type::first};
constexpr std::array<int, 3> last_floor = {button_package::floor_buttons_array_type::last,
                                           button_package::up_buttons_array_type::last,
                                           button_package::down_buttons_array_type::last};

// Thrown when the text is not a run's output: the line where reading stopped.
struct rejection {
  std::size_t line;
  std::string what;
};

// Thrown when the input cannot be read: the system's error number.
struct read_failure {
  int error_number;
};

enum class door : std::uint8_t { open, half, closed };

// The state a status report shows.
struct status {
  int floor = 0;
  std::string_view motor, direction;
  trace::door door = door::open;
  // pressed[kind][floor]
  std::array<std::array<bool, floors>, 3> pressed{};
};

// A wait is counted in cycles from the cycle of the press to the cycle whose controller
// step cleared the button, both counted: a request served in the cycle of its press
// waited 1 cycle.
struct request {
  kind button = kind::floor;
  int floor = 0;
  std::int64_t pressed_in = 0;   // the cycle of the press
  std::int64_t cleared_in = -1;  // the cycle whose controller step cleared it, or -1
};

// The waits of the served requests of one kind: how many of each length.
struct waits {
  std::map<std::int64_t, std::int64_t> count_of;
  std::int64_t served = 0;
  std::int64_t total = 0;
};

// Where the cabin stood at the end of a cycle, and its door.
struct cycle_end {
  std::uint8_t floor;
  trace::door door;
};

// What a drawing keeps: every cycle of the window, and every request that overlaps it.
struct drawing_data {
  std::int64_t from = 1;  // the first cycle of the window
  std::int64_t to = std::numeric_limits<std::int64_t>::max();
  int floor_before = 0;           // where the cabin stood as the window began
  std::vector<cycle_end> cycles;  // from `from` on
  std::vector<request> requests;  // in the order of their presses
};

struct run {
  status start;
  std::int64_t cycles = 0;
  std::int64_t moves = 0;     // floors travelled
  std::int64_t stops = 0;     // of the motor
  std::int64_t openings = 0;  // times the door opened fully
  std::array<waits, 3> served;
  std::vector<request> pending;  // still pending at the end, in the order of their presses
  bool drawn = false;
  drawing_data drawing;
  std::vector<request> cleared;  // kept only when asked for, in the order of clearing
  // The cycle at whose end the elevator came to rest (motor stopped, door closed,
  // nothing pressed) and stayed so to the end of the run, or -1.
  std::int64_t at_rest_from = -1;
};

// What to keep while reading: nothing but the summary, or also a window of cycles to draw.
struct reading {
  bool keep_drawing = false;
  bool keep_requests = false;
  std::int64_t from = 1;
  std::int64_t to = std::numeric_limits<std::int64_t>::max();
};

// Reads a run from the text that the program wrote; throws rejection otherwise.
run read_run(std::string_view text, const reading& what = {});

// The same, reading the descriptor in large blocks to its end; throws read_failure when
// a read fails.
run read_run(int descriptor, const reading& what = {});

// Cycles, floors travelled, stops, door openings, the waits of served requests by kind,
// and the requests still pending.
std::string summary(const run& r);

// Every request, served in the order of clearing with its wait, and when the elevator
// came to rest. The run must have been read with keep_requests.
std::string requests(const run& r);

// The run, or its window, as an SVG space-time diagram. The run must have been read
// with keep_drawing.
std::string svg(const run& r);

// At most `limit` characters of the text, with "..." when it was longer.
std::string quoted(std::string_view text, std::size_t limit = 80);

}  // namespace trace
