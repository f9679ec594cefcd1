/*
 * Follows each button press until a controller step clears it, and keeps the waits, the start of a
 * rest and the drawing's share in the run. After each step, end_cycle compares the pending slots
 * with the buttons still pressed. finish hands over what is still waiting but leaves the slots as
 * they are, so that reading can go on after it.
 */
#include "bookkeeper.hpp"

#include <algorithm>
#include <vector>

namespace trace {

namespace {

// At rest: nothing pressed, and the next step changes nothing: the motor stands, and the
// row of the rules read that holds fires no event and leaves the flags as they are.
bool at_rest(const snapshot::state& s, std::span<const rule_table::row> rules) {
  if (s.motor != motor_type::STOPPED || s.pressed != decltype(s.pressed){}) return false;
  const std::size_t holding = rule_table::first_holding(rules, rule_table::values_of(s));
  if (holding == rules.size()) return false;
  const rule_table::row& next = rules[holding];
  return next.fires == rule_table::event::nothing &&
         rule_table::flags_after(next, s.flags) == s.flags;
}

}  // namespace

void bookkeeper::end_cycle(std::int64_t cycle, const snapshot::state& after) {
  for (std::size_t index = 0; index < current_.size(); ++index) {
    if (!pending_[index]) continue;
    request& q = current_[index];
    if (after.pressed[static_cast<std::size_t>(q.button)][static_cast<std::size_t>(q.floor)])
      continue;
    q.cleared_in = cycle;
    pending_[index] = false;
    waits& w = r_.served[static_cast<std::size_t>(q.button)];
    // Both end cycles count: pressed and cleared in cycle 5 is a wait of 1, pressed in 5 and
    // cleared in 8 a wait of 4.
    const std::int64_t wait = q.cleared_in - q.pressed_in + 1;
    ++w.count_of[wait];
    ++w.served;
    w.total += wait;
    if (what_.keep_drawing && q.cleared_in >= what_.from && q.pressed_in <= what_.to)
      r_.drawing.requests.push_back(q);
    if (what_.keep_requests) {
      if (what_.each_cleared)
        what_.each_cleared(q);
      else
        r_.cleared.push_back(q);
    }
  }
  // Holds the first cycle of the present rest; a cycle that is not at rest drops it to -1, so a
  // rest that ended leaves no trace.
  if (!at_rest(after, what_.rules)) {
    r_.at_rest_from = -1;
  } else if (r_.at_rest_from < 0) {
    r_.at_rest_from = cycle;
  }
  if (what_.keep_drawing && cycle >= what_.from && cycle <= what_.to) {
    r_.drawing.cycles.push_back({static_cast<std::uint8_t>(after.floor), after.door});
  }
}

std::size_t bookkeeper::finish() {
  std::vector<std::size_t> order;
  for (std::size_t index = 0; index < current_.size(); ++index) {
    if (pending_[index]) order.push_back(index);
  }
  // The slots lie by kind and floor; the sequence numbers restore the order of the presses, even
  // within one cycle.
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return sequence_[a] < sequence_[b]; });
  r_.pending.clear();
  std::size_t drawn = 0;
  for (const std::size_t index : order) {
    r_.pending.push_back(current_[index]);
    if (what_.keep_drawing && current_[index].pressed_in <= what_.to) {
      r_.drawing.requests.push_back(current_[index]);
      ++drawn;
    }
  }
  if (what_.keep_drawing) {
    r_.drawn = true;
    r_.drawing.from = what_.from;
    r_.drawing.to = std::min(what_.to, r_.cycles);
  }
  return drawn;
}

}  // namespace trace
