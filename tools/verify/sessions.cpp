#include "sessions.hpp"

#include <bit>
#include <unordered_map>
#include <vector>

#include "cycle.hpp"
#include "workers.hpp"

namespace verify {

namespace {

const std::string next_cycle =
    std::string(1, texts::end_selection) + "\n" + texts::continue_answer + "\n";
const std::string last_cycle = std::string(1, texts::end_selection) + "\nn\n";

}  // namespace

std::string press_input(int bit) {
  const button b = button_of(bit);
  return std::string(1, texts::of(b.kind).selection) + "\n" + std::to_string(b.floor) + "\n";
}

std::string cycles_then_end(int cycles) {
  std::string input;
  for (int cycle = 1; cycle < cycles; ++cycle)
    input += next_cycle;
  return input + last_cycle;
}

// Found backwards through the rounds. Within a round a state is reached by presses from
// one with fewer buttons; the fewest of a round were reached by the cycle of a state of
// the round before.
std::string input_to(const exploration& x, state_number target) {
  std::vector<std::string> steps;  // backwards
  state_number at = target;
  for (;;) {
    const std::uint8_t round = x.round_of(at);
    for (bool fewer = true; fewer;) {
      fewer = false;
      for (std::uint32_t bits = at.buttons(); bits != 0; bits &= bits - 1) {
        const auto bit = static_cast<unsigned>(std::countr_zero(bits));
        const state_number before = at.without(1U << bit);
        if (x.visited.test(before) && x.round_of(before) == round) {
          steps.push_back(press_input(static_cast<int>(bit)));
          at = before;
          fewer = true;
          break;
        }
      }
    }
    if (round == 0) break;
    // A state of the round before whose cycle leads here: its buttons are these and
    // perhaps some of its own floor's, which its door cleared.
    bool found = false;
    for (std::uint32_t part = 0; part < control_parts() && !found; ++part) {
      if (x.part_reached[part] == 0) continue;
      const std::uint32_t own = buttons_at(state_number::of(part, 0).floor());
      for (std::uint32_t extra = own;; extra = (extra - 1) & own) {
        const state_number before = state_number::of(part, at.buttons() | extra);
        if (x.visited.test(before) && x.round_of(before) + 1 == round &&
            x.successor_code_of(before) != failed_cycle && x.next(before) == at) {
          steps.push_back(next_cycle);
          at = before;
          found = true;
          break;
        }
        if (extra == 0) break;
      }
    }
    if (!found) throw exploration_failure{"no way back from " + describe(state_of(at))};
  }
  std::string input;
  for (auto step = steps.rbegin(); step != steps.rend(); ++step)
    input += *step;
  return input;
}

namespace {

// Presses, one button at a time, towards the set above `at` where b waits longest.
std::string press_towards_longest(const exploration& x, state_number& at, std::uint32_t b) {
  std::string input;
  const std::uint32_t allowed = at.allowed_presses() & ~b;
  while (wait_with_figures(x, at, b) < x.figure_of(at, b)) {
    bool pressed = false;
    for (std::uint32_t bits = allowed & ~at.buttons(); bits != 0 && !pressed; bits &= bits - 1) {
      const auto bit = static_cast<unsigned>(std::countr_zero(bits));
      if (x.figure_of(at.with(1U << bit), b) == x.figure_of(at, b)) {
        input += press_input(static_cast<int>(bit));
        at = at.with(1U << bit);
        pressed = true;
      }
    }
    if (!pressed) break;
  }
  return input;
}

int cycles_in(const std::string& input) {
  int cycles = 0;
  for (std::size_t at = input.find(next_cycle); at != std::string::npos;
       at = input.find(next_cycle, at + next_cycle.size()))
    ++cycles;
  return cycles;
}

}  // namespace

std::string worst_wait_input(const exploration& x, state_number t, std::uint32_t b) {
  std::string input;
  for (state_number at = t;;) {
    const state_number after = x.next(at);
    if (!after.holds(b)) return input + last_cycle;
    input += next_cycle;
    at = after;
    input += press_towards_longest(x, at, b);
  }
}

lasso loop_from(const exploration& x, state_number t, const std::string& to_t, std::uint32_t b) {
  // The longest way followed before giving up: far more cycles than a loop of the
  // elevator's can hold.
  constexpr std::size_t longest_way = 1U << 16U;
  std::vector<std::string> steps;  // the input of each cycle's end and the next one's presses
  std::unordered_map<std::uint32_t, std::size_t> seen;
  state_number at = t;
  if (b == 0 && x.at_rest(at)) return {};
  for (std::size_t index = 0; index < longest_way; ++index) {
    const auto again = seen.find(at.value);
    if (again != seen.end()) {
      const std::size_t first = again->second;
      std::string session = to_t;
      for (std::size_t step = 0; step < first; ++step)
        session += steps[step];
      for (int round = 0; round < 3; ++round) {
        for (std::size_t step = first; step < index; ++step)
          session += steps[step];
      }
      const int before = cycles_in(to_t) + 1;
      return {session, before + static_cast<int>(first), before + static_cast<int>(index) - 1};
    }
    seen.emplace(at.value, index);
    if (x.successor_code_of(at) == failed_cycle) return {};
    state_number after = x.next(at);
    if (b != 0 ? !after.holds(b) : x.at_rest(after)) return {};
    std::string step = next_cycle;
    if (b != 0) step += press_towards_longest(x, after, b);
    steps.push_back(step);
    at = after;
  }
  return {};
}

std::string repeating(const lasso& loop) {
  if (loop.first_cycle == loop.last_cycle)
    return "cycle " + std::to_string(loop.first_cycle) + " repeats for ever";
  return "cycles " + std::to_string(loop.first_cycle) + "-" + std::to_string(loop.last_cycle) +
         " repeat for ever";
}

endless_wait endless_wait_session(controller_step step) {
  // Floor button 3 is pressed in the first cycle; from then on, wherever the stopped
  // cabin stands, a passenger there presses that floor's button whenever it is released.
  constexpr std::int32_t waiting_floor = 3;
  const std::uint32_t waiting = button_bit(button_kind::floor, waiting_floor);
  const int waiting_bit = std::countr_zero(waiting);
  state s;
  s.buttons = waiting;
  std::string input = press_input(waiting_bit);
  std::vector<state_number> seen;
  std::vector<std::size_t> input_at;
  for (int cycle = 0; cycle < 100; ++cycle) {
    const state_number number = number_of(s);
    for (std::size_t index = 0; index < seen.size(); ++index) {
      if (seen[index] == number) {
        // The same state again with the button still pressed: the loop is the input
        // since it was first seen.
        return {waiting_bit, input.substr(0, input_at[index]), input.substr(input_at[index])};
      }
    }
    seen.push_back(number);
    input_at.push_back(input.size());
    state after;
    cycle_failure failed;
    controller_package::rule chosen{};
    if (!run_cycle(step, s, after, failed, chosen) || (after.buttons & waiting) == 0) return {};
    input += next_cycle;
    s = after;
    const std::uint32_t here = button_bit(button_kind::floor, s.floor);
    if (!s.running() && (s.buttons & here) == 0) {
      s.buttons |= here;
      input += press_input(std::countr_zero(here));
    }
  }
  return {};
}

}  // namespace verify
