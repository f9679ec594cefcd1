#pragma once

// A run of the elevator program as its trace tool reads it from what the program wrote:
// the state each status report shows, the requests from press to clearing, and what a
// drawing keeps. What the summary needs is bounded by the number of buttons; the cycles
// themselves are kept only for a drawing.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <span>
#include <string_view>
#include <vector>

#include "control/rule_table.hpp"
#include "model/direction_package.hpp"
#include "model/door_package.hpp"
#include "model/floor_package.hpp"
#include "model/motor_package.hpp"
#include "model/snapshot.hpp"
#include "model/texts.hpp"

namespace trace {

constexpr int floors = floor_package::top_floor + 1;

using door_package::door_type;
using motor_package::motor_type;
using texts::button_kind;

// A wait is counted in cycles from the cycle of the press to the cycle whose controller
// step cleared the button, both counted: a request served in the cycle of its press
// waited 1 cycle.
struct request {
  button_kind button = button_kind::floor;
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
  door_type door;
};

// What a drawing keeps: every cycle of the window, and every request that overlaps it.
struct drawing_data {
  std::int64_t from = 1;  // the first cycle of the window
  std::int64_t to = std::numeric_limits<std::int64_t>::max();
  int floor_before = 0;           // where the cabin stood as the window began
  std::vector<cycle_end> cycles;  // from `from` on
  std::vector<request> requests;  // in the order of their presses
};

// A controller step: its cycle, the state it began from (the controller's flag as the
// run's announcements set it), and the rule of the rules read by that holds there; the
// rules' count for the step that ended the run because none holds.
struct step {
  std::int64_t cycle = 0;
  snapshot::state from;
  rule_table::rule fired{};
};

// The states a run's status reports show, each with the controller's flag as the run's
// announcements set it.
struct run {
  snapshot::state start;
  snapshot::state last;  // what the last status report read showed
  // What the report at the end of the cycle before the last completed one showed (the
  // first report, before the first cycle): what the last cycle changed is last's
  // difference from it.
  snapshot::state before_last_cycle;
  std::int64_t cycles = 0;
  std::int64_t moves = 0;     // floors travelled
  std::int64_t stops = 0;     // of the motor
  std::int64_t openings = 0;  // times the door opened fully
  std::array<waits, 3> served;
  std::vector<request> pending;  // still pending at the end, in the order of their presses
  bool drawn = false;
  drawing_data drawing;
  std::vector<request> cleared;             // kept only when asked for, in the order of clearing
  std::span<const rule_table::row> rules;   // the rules the run was read by
  std::span<const std::string_view> flags;  // the names of their flags
  std::vector<std::int64_t> rules_fired;    // by rule, in the rules' order
  std::vector<step> steps;                  // kept only when asked for
  // The cycle at whose end the elevator came to rest and stayed so to the end of the run,
  // or -1. At rest nothing is pressed and the next step changes nothing: for the
  // program's rules, the motor stopped, the door closed and nothing pressed.
  std::int64_t at_rest_from = -1;
};

// How a summary and a drawing speak of the requests still pending: at the end of a run
// that has ended, and now in one that goes on, as the page shows it.
enum class pending_at : std::uint8_t { end, now };
constexpr std::string_view pending_words(pending_at when) {
  return when == pending_at::now ? "pending now" : "pending at the end";
}

// What to keep while reading: nothing but the summary, or also a window of cycles to draw.
struct reading {
  bool keep_drawing = false;
  bool keep_requests = false;
  bool keep_steps = false;
  // The rules the controller followed: the program's own, or a variant's, which must
  // outlive the run read.
  std::span<const rule_table::row> rules = rule_table::program_rows;
  std::span<const std::string_view> flags{};  // the names of their flags, as long-lived
  // Where the steps and the cleared requests go as they are read, when given, in place of
  // being kept in the run: memory then stays the same however long the run.
  std::function<void(const step&)> each_step{};
  std::function<void(const request&)> each_cleared{};
  std::int64_t from = 1;
  std::int64_t to = std::numeric_limits<std::int64_t>::max();
};

}  // namespace trace
