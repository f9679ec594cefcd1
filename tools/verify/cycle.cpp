#include "cycle.hpp"

#include <string>

#include "actors/elevator_package.hpp"
#include "console/console.hpp"
#include "control/controller_package.hpp"
#include "control/program_snapshot.hpp"
#include "control/rule_table.hpp"
#include "model/elevator.hpp"
#include "model/floor_package.hpp"

namespace verify {

namespace {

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

// The motor runs towards the end of the shaft at its end: the cabin step that comes
// has no floor to move to.
bool runs_into_the_end(const state& s) {
  return (s.motor == motor_package::motor_type::WINDING && s.floor == floor_package::top_floor) ||
         (s.motor == motor_package::motor_type::UNWINDING && s.floor == 0);
}
constexpr const char* runs_into_the_end_what = "the motor runs where the cabin cannot move: ";

}  // namespace

bool run_cycle(controller_step step, const state& before, state& after, cycle_failure& failed,
               controller_package::rule& chosen) {
  const auto fail = [&](check_kind check, std::string what) {
    failed = {check, std::move(what)};
    return false;
  };
  if (!invariants_hold(before)) {
    return fail(check_kind::invariants, "the invariants do not hold at the start of a cycle");
  }
  bool chose = false;
  try {
    const snapshot::state value = unpacked(before);
    snapshot::put_into_program(value);
    // Where no rule holds, the choice raises the failed check.
    chosen = controller_package::choose();
    chose = true;
    rule_table::message outside;
    if (!rule_table::starts_from(controller_package::rules()[chosen].fires, before.door,
                                 before.motor, before.direction, outside)) {
      return fail(check_kind::one_event, "an event fired outside the state it starts from: " +
                                             std::string(outside.view()));
    }
    step();
    const state controlled = packed(snapshot::of_program());
    if (!is_at_most_one_event(before, controlled)) {
      return fail(check_kind::one_event,
                  "a controller step did more than one event: " + describe(controlled));
    }
    if (before.running() &&
        (controlled.direction != before.direction || controlled.door != before.door)) {
      return fail(check_kind::one_event,
                  "the direction or the door changed while the motor ran: " + describe(controlled));
    }
    if (!invariants_hold(controlled)) {
      return fail(check_kind::invariants,
                  "the invariants do not hold after the controller step: " + describe(controlled));
    }
    if (runs_into_the_end(controlled)) {
      return fail(check_kind::motor_at_end, runs_into_the_end_what + describe(controlled));
    }
    elevator_package::cabin();  // the controlled state is still in the program
    after = packed(snapshot::of_program());
    state unmoved = after;
    unmoved.floor = controlled.floor;
    const std::int32_t moved = after.floor - controlled.floor;
    if (number_of(unmoved) != number_of(controlled) || moved < -1 || moved > 1) {
      return fail(check_kind::one_event, "a cabin step did more than one move: " + describe(after));
    }
    if (!invariants_hold(after)) {
      return fail(check_kind::invariants,
                  "the invariants do not hold after the cabin step: " + describe(after));
    }
  } catch (const console::error& failure) {
    // A rules file's step ends the run where it breaks an invariant, after its event: the
    // proof names the invariants, as it does for the program's own code.
    const state now = packed(snapshot::of_program());
    if (chose && now.floor == before.floor && !invariants_hold(now)) {
      return fail(check_kind::invariants,
                  "the invariants do not hold after the controller step: " + describe(now));
    }
    if (chose && now.floor == before.floor && runs_into_the_end(now)) {
      return fail(check_kind::motor_at_end, runs_into_the_end_what + describe(now));
    }
    // Where no rule of the table holds, the choice's own check fails: that is a check of
    // the table, not of the code.
    const std::string_view message = failure.message.data();
    const bool no_rule = message.find(" no rule holds; ") != std::string_view::npos ||
                         message.find(" no row holds; ") != std::string_view::npos;
    return fail(no_rule ? check_kind::a_rule_holds : check_kind::run_time,
                std::string("a run-time check failed: ") + console::name(failure.kind).data() +
                    " : " + failure.message.data());
  }
  return true;
}

}  // namespace verify
