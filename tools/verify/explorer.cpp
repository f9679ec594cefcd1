#include "explorer.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <string_view>
#include <unordered_map>

#include "actors/elevator_package.hpp"
#include "console/console.hpp"
#include "control/controller_package.hpp"
#include "model/elevator.hpp"

namespace verify {

namespace {

using direction_package::direction_type;
using door_package::door_type;
using motor_package::motor_type;

constexpr std::uint32_t all_buttons = (1U << button_count) - 1;
constexpr std::uint32_t no_parent = 0xFFFFFFFFU;

// Bit of floor button f, up button f and down button f.
constexpr std::uint32_t floor_bit(std::int32_t f) {
  return 1U << f;
}
constexpr std::uint32_t up_bit(std::int32_t f) {
  return 1U << (7 + f);
}
constexpr std::uint32_t down_bit(std::int32_t f) {
  return 1U << (13 + f - 1);
}

// The way each state was first reached, for counter-examples: the state before it.
std::vector<std::uint32_t> parent;

state stored() {
  state s{elevator::floor,
          elevator::direction,
          elevator::motor,
          elevator::door,
          controller_package::door_closing,
          0};
  for (std::int32_t f = 0; f <= 6; ++f) {
    if (elevator::floor_buttons_array.at(f)) s.buttons |= floor_bit(f);
    if (f <= 5 && elevator::up_buttons_array.at(f)) s.buttons |= up_bit(f);
    if (f >= 1 && elevator::down_buttons_array.at(f)) s.buttons |= down_bit(f);
  }
  return s;
}

// The buttons take no part in the invariants.
bool invariants_hold(const state& s) {
  return elevator::invariants(s.floor, s.direction, s.motor, s.door, elevator::floor_buttons_array,
                              elevator::up_buttons_array, elevator::down_buttons_array);
}

bool is_running(motor_type motor) {
  return motor != motor_type::STOPPED;
}

bool at_rest(const state& s) {
  return s.motor == motor_type::STOPPED && s.door == door_type::CLOSED && s.buttons == 0;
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
  const std::int32_t f = before.floor;
  const std::uint32_t going_up = floor_bit(f) | (f != 6 ? up_bit(f) : 0);
  const std::uint32_t going_down = floor_bit(f) | (f != 0 ? down_bit(f) : 0);
  return (cleared & ~going_up) == 0 || (cleared & ~going_down) == 0;
}

// One cycle without presses from `before`: the controller step and the cabin step, with
// every check on the way. Gives the state after, or the first violation.
bool run_cycle(controller_step step, const state& before, state& after, std::string& what) {
  if (!invariants_hold(before)) {
    what = "the invariants do not hold at the start of a cycle";
    return false;
  }
  try {
    load(before);
    step();
    const state controlled = stored();
    if (!is_at_most_one_event(before, controlled)) {
      what = "a controller step did more than one event: " + describe(controlled);
      return false;
    }
    if (is_running(before.motor) &&
        (controlled.direction != before.direction || controlled.door != before.door)) {
      what = "the direction or the door changed while the motor ran: " + describe(controlled);
      return false;
    }
    if (!invariants_hold(controlled)) {
      what = "the invariants do not hold after the controller step: " + describe(controlled);
      return false;
    }
    elevator_package::cabin();  // the controlled state is still loaded
    after = stored();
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
  } catch (const console::error& failure) {
    what = std::string("a run-time check failed: ") + console::name(failure.kind).data() + " : " +
           failure.message.data();
    return false;
  }
  return true;
}

struct visited_set {
  std::vector<std::uint64_t> words = std::vector<std::uint64_t>(state_numbers / 64 + 1);
  bool test(std::uint32_t n) const { return ((words[n / 64] >> (n % 64)) & 1U) != 0; }
  void set(std::uint32_t n) { words[n / 64] |= std::uint64_t{1} << (n % 64); }
};

// --- Service of every request ---------------------------------------------------------
//
// At the start of each cycle the panel may press any buttons but those of the floor
// where the cabin stands while its motor is stopped. For a pressed button b, wait(t, b)
// counts the cycles from the state t up to and including the one whose controller step
// clears b, whatever the panel presses meanwhile:
//   wait(t, b) = 1                                     when the step from t clears b,
//              = 1 + max over presses P of wait(u + P, b)   with u the state after it.
// The maximum over every set of presses is the maximum over the states above u in the
// lattice of allowed presses, found for all states of one control part at once by
// passing the maximum down along each allowed button. The waits are found by iterating
// the equation from below, starting from the waits under one way of pressing (every
// allowed button, every cycle); each round can only raise them, and they settle at the
// exact waits unless a request can be kept pending for ever, when they grow without end.

constexpr std::uint8_t endless = 250;

std::uint32_t allowed_presses(const state& s) {
  if (s.motor != motor_type::STOPPED) return all_buttons;
  std::uint32_t here = floor_bit(s.floor);
  if (s.floor != 6) here |= up_bit(s.floor);
  if (s.floor != 0) here |= down_bit(s.floor);
  return all_buttons & ~here;
}

std::uint32_t full(std::uint32_t number) {
  return number | allowed_presses(state_of(number));
}

constexpr std::uint32_t part_size = 1U << button_count;

// Passes the maximum down from each state to the states below it along allowed presses.
void spread_maximum(std::uint8_t* values, std::uint32_t allowed) {
  for (int bit = 0; bit < button_count; ++bit) {
    const std::uint32_t step = 1U << bit;
    if ((allowed & step) == 0) continue;
    for (std::uint32_t base = 0; base < part_size; base += 2 * step) {
      for (std::uint32_t low = base; low < base + step; ++low) {
        values[low] = std::max(values[low], values[low + step]);
      }
    }
  }
}

void find_worst_wait(const visited_set& visited, const std::vector<std::uint32_t>& successor,
                     report& result) {
  // The control parts that have a reachable state, numbered densely.
  const std::uint32_t parts = state_numbers / part_size;
  std::vector<std::int32_t> dense(parts, -1);
  std::vector<std::uint32_t> reachable_parts;
  for (std::uint32_t control = 0; control < parts; ++control) {
    for (std::uint32_t buttons = 0; buttons < part_size; ++buttons) {
      if (visited.test(control * part_size + buttons)) {
        dense[control] = static_cast<std::int32_t>(reachable_parts.size());
        reachable_parts.push_back(control);
        break;
      }
    }
  }
  const auto slot = [&](std::uint32_t number) {
    return static_cast<std::size_t>(dense[number / part_size]) * part_size + number % part_size;
  };
  std::vector<std::uint8_t> wait(reachable_parts.size() * part_size);
  std::vector<std::uint8_t> above(wait.size());
  int rounds = 0;

  for (int bit = 0; bit < button_count; ++bit) {
    const std::uint32_t button = 1U << bit;
    // Under every allowed button pressed every cycle: follow the cycles of such states.
    std::unordered_map<std::uint32_t, std::uint8_t> full_wait;
    const auto wait_when_full = [&](std::uint32_t f) {
      const auto [entry, is_new] = full_wait.try_emplace(f, 0);
      if (!is_new) return entry->second;
      std::uint8_t cycles = 0;
      for (std::uint32_t at = f; cycles < endless; at = full(successor[at])) {
        ++cycles;
        if ((successor[at] & button) == 0) break;
      }
      return entry->second = cycles;
    };
    std::fill(wait.begin(), wait.end(), 0);
    for (const std::uint32_t control : reachable_parts) {
      for (std::uint32_t buttons = button; buttons < part_size; buttons = (buttons + 1) | button) {
        const std::uint32_t t = control * part_size + buttons;
        if (!visited.test(t)) continue;
        const std::uint32_t after = successor[t];
        wait[slot(t)] = (after & button) == 0 ? 1
                                              : static_cast<std::uint8_t>(std::min<int>(
                                                    endless, 1 + wait_when_full(full(after))));
      }
    }

    // Iterate the equation until nothing changes.
    for (bool changed = true; changed;) {
      changed = false;
      ++rounds;
      above = wait;
      for (const std::uint32_t control : reachable_parts) {
        spread_maximum(&above[slot(control * part_size)],
                       allowed_presses(state_of(control * part_size)));
      }
      for (const std::uint32_t control : reachable_parts) {
        for (std::uint32_t buttons = button; buttons < part_size;
             buttons = (buttons + 1) | button) {
          const std::uint32_t t = control * part_size + buttons;
          if (!visited.test(t)) continue;
          const std::uint32_t after = successor[t];
          if ((after & button) == 0) continue;
          const auto longer =
              static_cast<std::uint8_t>(std::min<int>(endless, 1 + above[slot(after)]));
          if (longer > wait[slot(t)]) {
            wait[slot(t)] = longer;
            changed = true;
          }
        }
      }
    }
    for (const std::uint32_t control : reachable_parts) {
      for (std::uint32_t buttons = button; buttons < part_size; buttons = (buttons + 1) | button) {
        const std::uint32_t t = control * part_size + buttons;
        if (visited.test(t) && wait[slot(t)] > result.worst_wait) {
          result.worst_wait = wait[slot(t)];
          result.worst_wait_state = t;
          result.worst_wait_button = bit;
        }
      }
    }
  }
  result.wait_computed = true;
  result.notes.push_back("the waits settled after " + std::to_string(rounds) +
                         " rounds over the 19 buttons");
  if (result.worst_wait >= endless) {
    result.violations.push_back(
        {"a request can be kept pending for " + std::to_string(endless) + " cycles or more",
         result.worst_wait_state});
  }
}

}  // namespace

void load(const state& s) {
  elevator::floor = s.floor;
  elevator::direction = s.direction;
  elevator::motor = s.motor;
  elevator::door = s.door;
  controller_package::door_closing = s.door_closing;
  for (std::int32_t f = 0; f <= 6; ++f) {
    elevator::floor_buttons_array.at(f) = (s.buttons & floor_bit(f)) != 0;
    if (f <= 5) elevator::up_buttons_array.at(f) = (s.buttons & up_bit(f)) != 0;
    if (f >= 1) elevator::down_buttons_array.at(f) = (s.buttons & down_bit(f)) != 0;
  }
}

std::uint32_t number_of(const state& s) {
  std::uint32_t control = static_cast<std::uint32_t>(s.floor);
  control = control * 2 + static_cast<std::uint32_t>(s.direction);
  control = control * 3 + static_cast<std::uint32_t>(s.motor);
  control = control * 3 + static_cast<std::uint32_t>(s.door);
  control = control * 2 + (s.door_closing ? 1U : 0U);
  return control << button_count | s.buttons;
}

state state_of(std::uint32_t number) {
  state s;
  s.buttons = number & all_buttons;
  std::uint32_t control = number >> button_count;
  s.door_closing = control % 2 == 1;
  control /= 2;
  s.door = static_cast<door_type>(control % 3);
  control /= 3;
  s.motor = static_cast<motor_type>(control % 3);
  control /= 3;
  s.direction = static_cast<direction_type>(control % 2);
  s.floor = static_cast<std::int32_t>(control / 2);
  return s;
}

std::string describe(const state& s) {
  std::string text =
      "floor " + std::to_string(s.floor) + ", " + std::string(console::image(s.direction)) + ", " +
      std::string(console::image(s.motor)) + ", " + std::string(console::image(s.door)) +
      (s.door_closing ? ", closing" : ", not closing") + ", pressed:";
  bool any = false;
  for (std::int32_t f = 0; f <= 6; ++f) {
    if ((s.buttons & floor_bit(f)) != 0) text += " floor " + std::to_string(f), any = true;
  }
  for (std::int32_t f = 0; f <= 5; ++f) {
    if ((s.buttons & up_bit(f)) != 0) text += " up " + std::to_string(f), any = true;
  }
  for (std::int32_t f = 1; f <= 6; ++f) {
    if ((s.buttons & down_bit(f)) != 0) text += " down " + std::to_string(f), any = true;
  }
  return any ? text : text + " none";
}

report explore(controller_step step, const options& how) {
  report result;
  visited_set visited;
  parent.assign(state_numbers, no_parent);
  // The state after one cycle without presses; no_parent where the cycle failed.
  std::vector<std::uint32_t> successor(state_numbers, no_parent);
  std::vector<std::uint32_t> queue;
  const std::uint32_t initial = number_of(state{});
  visited.set(initial);
  queue.push_back(initial);

  const auto reach = [&](std::uint32_t from, std::uint32_t to) {
    if (visited.test(to)) return;
    visited.set(to);
    parent[to] = from;
    queue.push_back(to);
  };

  // Breadth first; a press keeps the cycle, so its state joins the same queue.
  for (std::size_t next = 0; next < queue.size(); ++next) {
    if (how.progress != nullptr && next % (1U << 20U) == 0) how.progress("reaching", next);
    const std::uint32_t current = queue[next];
    const state s = state_of(current);
    for (int bit = 0; bit < button_count; ++bit) {
      const std::uint32_t pressed = current | (1U << bit);
      if (pressed == current) continue;
      ++result.transitions;
      reach(current, pressed);
    }
    ++result.transitions;
    state after;
    std::string what;
    if (!run_cycle(step, s, after, what)) {
      result.violations.push_back({what, current});
      if (how.stop_at_first_violation) return result;
      continue;
    }
    if (after.floor < 0 || after.floor > 6) {
      result.violations.push_back({"the floor left 0 to 6: " + describe(after), current});
      if (how.stop_at_first_violation) return result;
      continue;
    }
    const std::uint32_t reached = number_of(after);
    if (at_rest(s) && reached != current) {
      result.violations.push_back({"a state at rest does not stay at rest", current});
    }
    successor[current] = reached;
    reach(current, reached);
  }
  result.states = queue.size();
  if (!result.violations.empty()) return result;

  // Rest: with no more presses each state has one successor; follow it to a state at
  // rest. A state's distance is found once and reused by every chain through it.
  std::vector<std::uint8_t> distance(state_numbers, 0);
  constexpr std::size_t longest_chain = 250;
  std::vector<std::uint32_t> chain;
  std::uint64_t rested = 0;
  for (const std::uint32_t start : queue) {
    if (how.progress != nullptr && rested++ % (1U << 20U) == 0) how.progress("resting", rested);
    chain.clear();
    std::uint32_t current = start;
    int known = -1;
    while (chain.size() < longest_chain) {
      if (at_rest(state_of(current))) {
        known = 0;
        break;
      }
      if (distance[current] != 0) {
        known = distance[current];
        break;
      }
      chain.push_back(current);
      current = successor[current];
    }
    if (known < 0) {
      result.violations.push_back(
          {"no rest within " + std::to_string(longest_chain) + " cycles without presses", start});
      continue;
    }
    for (auto at = chain.rbegin(); at != chain.rend(); ++at) {
      distance[*at] = static_cast<std::uint8_t>(++known);
    }
    if (known > result.worst_rest) {
      result.worst_rest = known;
      result.worst_rest_state = start;
    }
  }
  distance = {};
  if (how.progress != nullptr) how.progress("waiting", 0);
  if (how.compute_wait && result.violations.empty()) find_worst_wait(visited, successor, result);
  return result;
}

std::uint64_t memory_needed() {
  // The parent and successor arrays, the queue, the distances and the visited set.
  return std::uint64_t{state_numbers} * (4 + 4 + 1) + (std::uint64_t{170} << 20U);
}

std::string session_to(std::uint32_t target) {
  // The path back to the initial state, then forwards as the panel's input.
  std::vector<std::uint32_t> path;
  for (std::uint32_t at = target; at != no_parent; at = parent[at])
    path.push_back(at);
  std::string input;
  for (std::size_t index = path.size() - 1; index > 0; --index) {
    const std::uint32_t from = path[index];
    const std::uint32_t to = path[index - 1];
    const std::uint32_t added = to & ~from;
    const bool is_press = (from >> button_count) == (to >> button_count) &&
                          (from & all_buttons) == (to & ~added & all_buttons) &&
                          std::popcount(added) == 1;
    if (is_press) {
      const int bit = std::countr_zero(added);
      if (bit <= 6)
        input += "f\n" + std::to_string(bit) + "\n";
      else if (bit <= 12)
        input += "u\n" + std::to_string(bit - 7) + "\n";
      else
        input += "d\n" + std::to_string(bit - 13 + 1) + "\n";
    } else {
      input += "e\ny\n";  // the cycle runs, and the next one begins
    }
  }
  return input;  // the panel of the target's cycle waits for more presses or e
}

std::string endless_wait_session(controller_step step) {
  // Floor button 3 is pressed in the first cycle; from then on the passenger at floor 0
  // presses its floor button whenever the cabin stands there with the button released.
  state s;
  s.buttons = floor_bit(3);
  std::string input = "f\n3\n";
  std::vector<std::uint32_t> seen;
  std::vector<std::size_t> input_at;
  for (int cycle = 0; cycle < 100; ++cycle) {
    const std::uint32_t number = number_of(s);
    for (std::size_t index = 0; index < seen.size(); ++index) {
      if (seen[index] == number) {
        // The same state again with floor button 3 still pressed: the loop is the input
        // since it was first seen.
        return input.substr(0, input_at[index]) + "(" + input.substr(input_at[index]) + ")";
      }
    }
    seen.push_back(number);
    input_at.push_back(input.size());
    state after;
    std::string what;
    if (!run_cycle(step, s, after, what) || (after.buttons & floor_bit(3)) == 0) return "";
    input += "e\ny\n";
    s = after;
    if (s.motor == motor_type::STOPPED && (s.buttons & floor_bit(s.floor)) == 0) {
      s.buttons |= floor_bit(s.floor);
      input += "f\n" + std::to_string(s.floor) + "\n";
    }
  }
  return "";
}

std::string summary(const report& r) {
  std::string line = "reachable states: " + std::to_string(r.states) +
                     ", transitions: " + std::to_string(r.transitions) +
                     ", worst case to rest: " + std::to_string(r.worst_rest) + " cycles" +
                     ", worst wait for a request: " +
                     (r.wait_computed ? std::to_string(r.worst_wait) + " cycles" : "not computed");
  if (r.violations.empty()) return line + ", all checks hold";
  return line + ", " + std::to_string(r.violations.size()) + " violations";
}

}  // namespace verify
