#pragma once

// An exhaustive explorer of the elevator's states, run on the program's own elevator,
// controller and cabin code. A state is what stands at the start of a controller step:
// floor, direction, motor, door, the controller's door_closing and the 19 buttons. A
// cycle is: the panel presses any buttons not pressed yet, one controller step, one
// cabin step.

#include <cstdint>
#include <string>
#include <vector>

#include "model/direction_package.hpp"
#include "model/door_package.hpp"
#include "model/motor_package.hpp"

namespace verify {

// The 19 buttons as bits: floor buttons 0 to 6 are bits 0 to 6, up buttons 0 to 5 are
// bits 7 to 12, down buttons 1 to 6 are bits 13 to 18.
constexpr int button_count = 19;

struct state {
  std::int32_t floor = 0;
  direction_package::direction_type direction = direction_package::direction_type::UP;
  motor_package::motor_type motor = motor_package::motor_type::STOPPED;
  door_package::door_type door = door_package::door_type::OPEN;
  bool door_closing = false;
  std::uint32_t buttons = 0;
};

// The states are numbered densely; a floor outside 0 to 6 has no number.
constexpr std::uint32_t state_numbers = 7U * 2U * 3U * 3U * 2U << button_count;
std::uint32_t number_of(const state& s);
state state_of(std::uint32_t number);
std::string describe(const state& s);

// Puts the state into the elevator's variables and the controller's flag.
void load(const state& s);

// The controller step to explore: the program's own, or a variant in a test.
using controller_step = void (*)();

// What one exploration found.
struct violation {
  std::string what;
  std::uint32_t state;  // the state at the start of the cycle in which it happened
};

struct report {
  std::uint64_t states = 0;       // distinct states at the start of a controller step
  std::uint64_t transitions = 0;  // presses and cycles explored
  int worst_rest = 0;             // cycles to rest from the worst state, with no presses
  std::uint32_t worst_rest_state = 0;
  int worst_wait = -1;  // cycles until a pressed button is cleared, at worst
  std::uint32_t worst_wait_state = 0;
  int worst_wait_button = -1;
  bool wait_computed = false;
  std::vector<violation> violations;
  std::vector<std::string> notes;  // what a reader should know beyond the figures
};

// Told now and then how far the exploration has come: its phase and the states done.
using progress_note = void (*)(const char* phase, std::uint64_t states_done);

struct options {
  bool compute_wait = true;
  bool stop_at_first_violation = false;  // for tests of the explorer itself
  progress_note progress = nullptr;
};

// About how many bytes an exploration needs at its peak.
std::uint64_t memory_needed();

report explore(controller_step step, const options& how = {});

// Why presses at the floor where the stopped cabin stands are left out of the waits: a
// passenger who keeps pressing that floor's button holds the elevator there, and a
// request elsewhere waits for ever. Gives the session as its start followed by the loop
// in parentheses, which repeats without end; empty when the controller has no such loop.
std::string endless_wait_session(controller_step step);

// The bytes of standard input that drive the program from its start to the state.
std::string session_to(std::uint32_t target);

// The summary line: "reachable states: N, transitions: M, ...".
std::string summary(const report& r);

}  // namespace verify
