#pragma once

// What a proof of the elevator's states finds, and how it is asked for: the report of an
// exploration (its violations, each button's service, each rule's, each watch's, and the
// way to rest) and its options. Every phase of the exploration, the report and the
// judging of requirements share these; explorer.hpp runs the phases.
//
// A state is what stands at the start of a controller step: floor, direction, motor, door,
// the controller's door_closing and the 19 buttons. A cycle is: the panel presses any
// buttons not pressed yet, one controller step, one cabin step. A wait is counted in cycles
// from the cycle of the press to the cycle whose controller step cleared the button, both
// counted; elevator-trace counts it the same way.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "control/controller_package.hpp"
#include "state.hpp"

namespace verify {

// The controller step to explore: the program's, following the rules in force, or one
// broken on purpose in a test.
using controller_step = void (*)();

// The checks the proof makes, in the order it makes them: report.hpp names them.
enum class check_kind : std::uint8_t {
  a_rule_holds,    // some rule holds in every state
  invariants,      // at the start of every cycle
  run_time,        // no run-time check fails
  one_event,       // and none to the direction or the door while the motor runs
  floor_in_shaft,  // the floor stays within the shaft
  motor_at_end,    // the motor never runs where the cabin cannot move
  rest,            // without presses the elevator comes to rest
  service          // every request is served
};

// A check of a cycle that failed, and what it saw.
struct cycle_failure {
  check_kind check = check_kind::run_time;
  std::string what;
};

// What one exploration found: which check failed, and how.
struct violation {
  check_kind check = check_kind::run_time;
  std::string what;
  state_number state{};  // the state at the start of the cycle in which it happened
  std::string session;   // the input that drives the program there, its panel waiting
};

// The service of one button: the longest it stays pressed when nothing more is pressed,
// and its worst wait whatever is pressed meanwhile (but a button of the floor where the
// stopped cabin stands), from a state in which it has just been pressed.
struct button_service {
  int without_presses = 0;
  int worst_wait = 0;          // endless when it can be kept pending that long or more
  state_number worst_state{};  // where the worst wait begins, the button just pressed
  std::string witness;         // the session that shows it
  // When it can wait for ever: a loop of cycles that keeps it pending comes back to the
  // same state, and the witness runs it three times; these are its cycles.
  bool unbounded = false;
  int loop_first_cycle = 0;
  int loop_last_cycle = 0;
  std::string endless_session;  // with a worst wait of endless: the witness, its panel waiting
};

// How often a rule of the controller's table fires: in how many reachable states, and
// the shortest session that makes it fire, which ends in the cycle whose controller step
// is that rule.
struct rule_service {
  std::uint64_t states = 0;  // 0: the rule never fires
  int shortest_session_cycles = 0;
  std::string witness;
};

// A question asked of every state reached, as its controller step begins: does the
// controller fire the watched event where the conditions hold; or, with other rows, does
// it choose another event than the first of them that holds (or do none hold)?
struct watch {
  rule_table::row when{};  // the conditions, and the event watched for
  std::span<const rule_table::row> other;
};
constexpr std::size_t most_watches = 16;

// The states in which a watch's answer is yes, and of them the one nearest the start, with
// the session that drives the program there and one cycle on.
struct watch_service {
  std::uint64_t states = 0;
  int shortest_session_cycles = 0;
  state_number state{};
  std::string witness;
};

// The states at rest at a floor: whether any is reached, and the one nearest the start
// with the session that drives the program there and one cycle on.
struct rest_floor {
  bool reached = false;
  state_number state{};
  std::string session;
};

struct report {
  std::uint64_t states = 0;       // distinct states at the start of a controller step
  std::uint64_t transitions = 0;  // presses and cycles explored
  bool rest_computed = false;
  int worst_rest = 0;  // cycles to rest from the worst state, with no presses
  state_number worst_rest_state{};
  std::string rest_witness;                  // the session that shows the worst case to rest
  std::array<rest_floor, floors> rest_at{};  // by floor, once rest is computed
  bool wait_computed = false;
  int worst_wait = 0;           // the worst wait of any button
  bool wait_unbounded = false;  // some button can wait for ever
  std::array<button_service, button_count> buttons{};
  bool rules_computed = false;
  std::vector<rule_service> rules;     // by rule, in the order of the rules explored
  std::vector<watch_service> watched;  // by watch, in the order of the options' watches
  std::vector<violation> violations;   // the first found, nearest the start first
  std::uint64_t violation_count = 0;
};

// Told after each round of a phase how far the exploration has come.
using progress_note = void (*)(const char* phase, std::uint64_t states_done);

struct options {
  // A proof that only reaches and watches, as a comparison of two controllers does,
  // leaves out rest and the waits.
  bool compute_rest = true;
  bool compute_wait = true;
  bool stop_at_first_violation = false;  // for tests of the explorer itself
  int jobs = 1;                          // worker processes
  // The buttons whose waits are worked out, by bit: a grade that needs the waits of a
  // few leaves the others at zero.
  std::uint32_t waits_asked = (1U << button_count) - 1;
  progress_note progress = nullptr;
  std::span<const watch> watches{};  // at most most_watches, looked at while reaching
  // Runs the program's code on every state reached, rather than on one state of each
  // region of a control part: slower, and the check of the other way.
  bool every_state = false;
};

}  // namespace verify
