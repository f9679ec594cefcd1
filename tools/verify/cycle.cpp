#include "cycle.hpp"

#include <array>
#include <optional>
#include <string>

#include "actors/elevator_package.hpp"
#include "console/console.hpp"
#include "control/controller_package.hpp"
#include "control/program_snapshot.hpp"
#include "control/rule_table.hpp"
#include "model/elevator.hpp"
#include "model/texts.hpp"

namespace verify {

namespace {

using direction_package::direction_type;
using door_package::door_type;

// The buttons an opening door clears at floor f going up, and going down.
constexpr std::uint32_t served_going_up(std::int32_t f) {
  return button_bit(button_kind::floor, f) | button_bit(button_kind::up, f);
}
constexpr std::uint32_t served_going_down(std::int32_t f) {
  return button_bit(button_kind::floor, f) | button_bit(button_kind::down, f);
}

// The buttons take no part in the invariants.
bool invariants_hold(const state& s) {
  return elevator::invariants(s.floor, s.direction, s.motor, s.door, elevator::floor_buttons_array,
                              elevator::up_buttons_array, elevator::down_buttons_array);
}

// True when the change from before to after is the effect of at most one direction,
// motor or door event: one of the three changed, and only a door that opens cleared
// buttons, those of its floor for one direction.
bool is_at_most_one_event(const state& before, const state& after) {
  const int changed = (before.direction != after.direction ? 1 : 0) +
                      (before.motor != after.motor ? 1 : 0) + (before.door != after.door ? 1 : 0);
  if (changed > 1 || before.floor != after.floor) return false;
  if ((after.buttons & ~before.buttons) != 0) return false;  // nothing is pressed by a step
  const std::uint32_t cleared = before.buttons & ~after.buttons;
  if (cleared == 0) return true;
  if (before.door == after.door || after.door == door_type::CLOSED) return false;
  return (cleared & ~served_going_up(before.floor)) == 0 ||
         (cleared & ~served_going_down(before.floor)) == 0;
}

// What each event starts from, as its name says: the door it moves, the motor it starts
// or stops, the direction it turns from. A part it leaves alone is not looked at.
struct starting_state {
  rule_table::event fires;
  std::optional<door_type> door;
  std::optional<bool> running;
  std::optional<direction_type> direction;
};

// clang-format off
constexpr std::array<starting_state, rule_table::event_count> starting_states = {{
  // event                                                 door                  running  direction
  {rule_table::event::nothing,                           {},                   {},      {}},
  {rule_table::event::doorclosed2half_up,                door_type::CLOSED,    {},      {}},
  {rule_table::event::doorclosed2half_down,              door_type::CLOSED,    {},      {}},
  {rule_table::event::doorhalf2open_up,                  door_type::HALF,      {},      {}},
  {rule_table::event::doorhalf2open_down,                door_type::HALF,      {},      {}},
  {rule_table::event::dooropen2half,                     door_type::OPEN,      {},      {}},
  {rule_table::event::doorhalf2closed,                   door_type::HALF,      {},      {}},
  {rule_table::event::motorwinds,                        {},                   false,   {}},
  {rule_table::event::motorunwinds,                      {},                   false,   {}},
  {rule_table::event::motorstopsserverequest,            {},                   true,    {}},
  {rule_table::event::motorstopsnorequest,               {},                   true,    {}},
  {rule_table::event::changesdirectionup_currentfloor,   {},                   {},      direction_type::DOWN},
  {rule_table::event::changesdirectionup_upfloor,        {},                   {},      direction_type::DOWN},
  {rule_table::event::changesdirectiondown_currentfloor, {},                   {},      direction_type::UP},
  {rule_table::event::changesdirectiondown_downfloor,    {},                   {},      direction_type::UP},
}};
// clang-format on

constexpr bool starting_states_follow_the_events() {
  for (std::size_t index = 0; index < starting_states.size(); ++index) {
    if (static_cast<std::size_t>(starting_states[index].fires) != index) return false;
  }
  return true;
}
static_assert(starting_states_follow_the_events(), "one row per event, in the events' order");

template <typename Enum>
std::string image_of(Enum value) {
  return std::string(images_of(value).at(static_cast<std::size_t>(value)));
}

// Empty when the event starts from the state, or what in the state it does not start from.
std::string outside_its_state(rule_table::event fired, const state& before) {
  const starting_state& from = starting_states.at(static_cast<std::size_t>(fired));
  const std::string name(rule_table::of(fired).identifier);
  if (from.door && before.door != *from.door)
    return name + " with the door " + image_of(before.door) + ", where it starts from " +
           image_of(*from.door);
  if (from.running && before.running() != *from.running)
    return name + " with the motor " + image_of(before.motor) + ", where it starts from " +
           (*from.running ? "a running motor" : "STOPPED");
  if (from.direction && before.direction != *from.direction)
    return name + " going " + image_of(before.direction) + ", where it starts from " +
           image_of(*from.direction);
  return {};
}

}  // namespace

bool run_cycle(controller_step step, const state& before, state& after, std::string& what,
               controller_package::rule& chosen) {
  if (!invariants_hold(before)) {
    what = "the invariants do not hold at the start of a cycle";
    return false;
  }
  try {
    const snapshot::state value = unpacked(before);
    snapshot::put_into_program(value);
    // The tools explain a step by the terms as they read them from a state: as the
    // controller does. Where no rule holds, the choice raises the failed check.
    const bool terms_read_alike = rule_table::values_of(value) == controller_package::terms();
    chosen = controller_package::choose();
    const std::string outside =
        outside_its_state(controller_package::rules()[chosen].fires, before);
    if (!outside.empty()) {
      what = "an event fired outside the state it starts from: " + outside;
      return false;
    }
    step();
    const state controlled = packed(snapshot::of_program());
    if (!is_at_most_one_event(before, controlled)) {
      what = "a controller step did more than one event: " + describe(controlled);
      return false;
    }
    if (before.running() &&
        (controlled.direction != before.direction || controlled.door != before.door)) {
      what = "the direction or the door changed while the motor ran: " + describe(controlled);
      return false;
    }
    if (!invariants_hold(controlled)) {
      what = "the invariants do not hold after the controller step: " + describe(controlled);
      return false;
    }
    elevator_package::cabin();  // the controlled state is still in the program
    after = packed(snapshot::of_program());
    state unmoved = after;
    unmoved.floor = controlled.floor;
    const std::int32_t moved = after.floor - controlled.floor;
    if (number_of(unmoved) != number_of(controlled) || moved < -1 || moved > 1) {
      what = "a cabin step did more than one move: " + describe(after);
      return false;
    }
    if (!invariants_hold(after)) {
      what = "the invariants do not hold after the cabin step: " + describe(after);
      return false;
    }
    if (!terms_read_alike) {
      what = "the tools read the terms of the state otherwise than the controller";
      return false;
    }
  } catch (const console::error& failure) {
    what = std::string("a run-time check failed: ") + console::name(failure.kind).data() + " : " +
           failure.message.data();
    return false;
  }
  return true;
}

}  // namespace verify
