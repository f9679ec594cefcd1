#pragma once

// An exhaustive explorer of the elevator's states, run on the program's own elevator,
// controller and cabin code. A state is what stands at the start of a controller step:
// floor, direction, motor, door, the controller's door_closing and the 19 buttons. A
// cycle is: the panel presses any buttons not pressed yet, one controller step, one
// cabin step.
//
// A wait is counted in cycles from the cycle of the press to the cycle whose controller
// step cleared the button, both counted; elevator-trace counts it the same way.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "model/button_package.hpp"
#include "model/direction_package.hpp"
#include "model/door_package.hpp"
#include "model/motor_package.hpp"

namespace verify {

// The buttons as bits: the floor buttons first, then the up buttons, then the down
// buttons, each kind from its lowest floor.
enum class button_kind : std::uint8_t { floor, up, down };
struct button_range {
  button_kind kind;
  const char* name;
  std::int32_t first;
  std::int32_t last;
  int first_bit;
};
constexpr std::int32_t floor_buttons = button_package::floor_buttons_array_type::last -
                                       button_package::floor_buttons_array_type::first + 1;
constexpr std::int32_t up_buttons =
    button_package::up_buttons_array_type::last - button_package::up_buttons_array_type::first + 1;
constexpr std::int32_t down_buttons = button_package::down_buttons_array_type::last -
                                      button_package::down_buttons_array_type::first + 1;
constexpr std::array<button_range, 3> button_ranges = {{
    {button_kind::floor, "floor", button_package::floor_buttons_array_type::first,
     button_package::floor_buttons_array_type::last, 0},
    {button_kind::up, "up", button_package::up_buttons_array_type::first,
     button_package::up_buttons_array_type::last, floor_buttons},
    {button_kind::down, "down", button_package::down_buttons_array_type::first,
     button_package::down_buttons_array_type::last, floor_buttons + up_buttons},
}};
constexpr int button_count = floor_buttons + up_buttons + down_buttons;

// The bit of a kind's button at a floor; 0 where the floor has no such button.
constexpr std::uint32_t button_bit(button_kind kind, std::int32_t floor) {
  const button_range& range = button_ranges[static_cast<std::size_t>(kind)];
  if (floor < range.first || floor > range.last) return 0;
  return 1U << static_cast<unsigned>(range.first_bit + floor - range.first);
}

// The kind and floor of a bit, and its name: "floor 0", "up 3", "down 6".
struct button {
  button_kind kind;
  std::int32_t floor;
};
button button_of(int bit);
std::string button_name(int bit);

struct state {
  std::int32_t floor = 0;
  direction_package::direction_type direction = direction_package::direction_type::UP;
  motor_package::motor_type motor = motor_package::motor_type::STOPPED;
  door_package::door_type door = door_package::door_type::OPEN;
  bool door_closing = false;
  std::uint32_t buttons = 0;
};

// The states are numbered: the control part (floor, direction, motor, door, flag) times
// the button sets. A floor outside the building has no number.
constexpr std::uint32_t control_parts =
    static_cast<std::uint32_t>(floor_buttons) * 2U * 3U * 3U * 2U;
constexpr std::uint32_t part_size = 1U << static_cast<unsigned>(button_count);
constexpr std::uint32_t state_numbers = control_parts * part_size;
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
  std::uint32_t state = 0;  // the state at the start of the cycle in which it happened
  std::string session;      // the input that drives the program there, its panel waiting
};

// The service of one button: the longest it stays pressed when nothing more is pressed,
// and its worst wait whatever is pressed meanwhile (but a button of the floor where the
// stopped cabin stands), from a state in which it has just been pressed.
struct button_service {
  int without_presses = 0;
  int worst_wait = 0;
  std::uint32_t worst_state = 0;  // where the worst wait begins, the button just pressed
  std::string witness;            // the session that shows it
};

struct report {
  std::uint64_t states = 0;       // distinct states at the start of a controller step
  std::uint64_t transitions = 0;  // presses and cycles explored
  int worst_rest = 0;             // cycles to rest from the worst state, with no presses
  std::uint32_t worst_rest_state = 0;
  bool wait_computed = false;
  int worst_wait = -1;  // the worst wait of any button
  std::array<button_service, button_count> buttons{};
  std::vector<violation> violations;  // the first found, nearest the start first
  std::uint64_t violation_count = 0;
  std::string rest_witness;  // the session that shows the worst case to rest
};

// Told after each round of a phase how far the exploration has come.
using progress_note = void (*)(const char* phase, std::uint64_t states_done);

struct options {
  bool compute_wait = true;
  bool stop_at_first_violation = false;  // for tests of the explorer itself
  int jobs = 1;                          // worker processes
  progress_note progress = nullptr;
};

// Explores from the program's initial state: reach, rest, waits.
report explore(controller_step step, const options& how = {});

// About how many bytes an exploration needs at its peak.
std::uint64_t memory_needed();

// A whole session for the button's worst wait: to the state before its press, the press,
// then the presses that keep it waiting longest, until the cycle that clears it; then n.
std::string witness_session(const report& r, int bit);

// A whole session for the worst case to rest: to the state, then cycles without presses
// until the elevator rests; then n.
std::string rest_session(const report& r);

// Why presses at the floor where the stopped cabin stands are left out of the waits: a
// passenger who keeps pressing that floor's button holds the elevator there, and a
// request elsewhere waits for ever. Gives the session as its start followed by the loop
// in parentheses, which repeats without end; empty when the controller has no such loop.
std::string endless_wait_session(controller_step step);

// The summary line: "reachable states: N, transitions: M, ...".
std::string summary(const report& r);

// The table of the buttons' service, a row per button, aligned.
std::string service_table(const report& r);

// The whole report as one JSON object.
std::string json(const report& r);

}  // namespace verify
