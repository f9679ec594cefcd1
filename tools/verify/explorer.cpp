#include "explorer.hpp"

#include <bit>
#include <cstdio>
#include <string_view>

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

bool invariants_hold(const state& s) {
  load(s);
  return elevator::invariants(elevator::floor, elevator::direction, elevator::motor, elevator::door,
                              elevator::floor_buttons_array, elevator::up_buttons_array,
                              elevator::down_buttons_array);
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
    load(controlled);
    elevator_package::cabin();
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

}  // namespace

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
  std::vector<std::uint32_t> queue;
  const std::uint32_t initial = number_of(state{});
  visited.set(initial);
  queue.push_back(initial);

  // Breadth first; a press keeps the cycle, so its state joins the same queue.
  for (std::size_t next = 0; next < queue.size(); ++next) {
    const std::uint32_t current = queue[next];
    const state s = state_of(current);
    for (int bit = 0; bit < button_count; ++bit) {
      const std::uint32_t pressed = current | (1U << bit);
      if (pressed == current) continue;
      ++result.transitions;
      if (!visited.test(pressed)) {
        visited.set(pressed);
        parent[pressed] = current;
        queue.push_back(pressed);
      }
    }
    ++result.transitions;
    state after;
    std::string what;
    if (!run_cycle(step, s, after, what)) {
      result.violations.push_back({what, current});
      continue;
    }
    if (after.floor < 0 || after.floor > 6) continue;  // reported by the next cycle's check
    if (at_rest(s) && number_of(after) != current) {
      result.violations.push_back({"a state at rest does not stay at rest", current});
    }
    const std::uint32_t reached = number_of(after);
    if (!visited.test(reached)) {
      visited.set(reached);
      parent[reached] = current;
      queue.push_back(reached);
    }
  }
  result.states = queue.size();

  // Rest: with no more presses each state has one successor; follow it to a state at
  // rest. A state's distance is found once and reused by every chain through it.
  std::vector<std::uint8_t> distance(state_numbers, 0);
  constexpr std::uint8_t unknown = 0, longest_chain = 250;
  std::vector<std::uint32_t> chain;
  for (const std::uint32_t start : queue) {
    chain.clear();
    std::uint32_t current = start;
    int known = -1;
    while (known < 0) {
      const state s = state_of(current);
      if (at_rest(s)) {
        known = 0;
        break;
      }
      if (distance[current] != unknown) {
        known = distance[current];
        break;
      }
      if (chain.size() >= longest_chain) break;
      chain.push_back(current);
      state after;
      std::string what;
      if (!run_cycle(step, s, after, what) || after.floor < 0 || after.floor > 6) break;
      current = number_of(after);
    }
    if (known < 0) {
      result.violations.push_back(
          {"no rest within " + std::to_string(longest_chain) + " cycles without presses", start});
      continue;
    }
    for (auto at = chain.rbegin(); at != chain.rend(); ++at) {
      distance[*at] = static_cast<std::uint8_t>(++known);
    }
    const int from_start = at_rest(state_of(start)) ? 0 : distance[start];
    if (from_start > result.worst_rest) {
      result.worst_rest = from_start;
      result.worst_rest_state = start;
    }
  }
  (void)how;
  return result;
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
