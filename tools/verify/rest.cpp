#include "rest.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

#include "workers.hpp"

namespace verify {

namespace {

// The figure of a state that never comes to rest: its cycles without presses come back to
// a state they passed, or lead to one that does.
constexpr std::uint8_t never_rests = 0xFF;
static_assert(longest_chain + 1 < never_rests);

// Cycles to rest from t without presses, or -1 past the longest chain; the figures keep
// each distance found, plus one, for the chains that pass through it, and mark the states
// of a chain that goes round for ever.
int rest_distance(exploration& x, state_number start) {
  std::array<state_number, longest_chain> chain;  // NOLINT: filled as it is walked
  std::size_t length = 0;
  state_number at = start;
  int known = -1;
  bool endless_chain = false;
  // A state the chain passed, at lengths 1, 2, 4, ...: the chain comes back to it once it
  // goes round, soon after it first does.
  state_number passed = start;
  std::size_t next_passed = 1;
  while (length < chain.size()) {
    if (x.at_rest(at)) {
      known = 0;
      break;
    }
    const std::uint8_t memo = read_shared(x.figure, at);
    if (memo == never_rests) {
      endless_chain = true;
      break;
    }
    if (memo != 0) {
      known = memo - 1;
      break;
    }
    chain[length++] = at;
    at = x.next(at);
    if (at == passed) {
      endless_chain = true;
      break;
    }
    if (length == next_passed) {
      passed = at;
      next_passed *= 2;
    }
  }
  if (known < 0) {
    // A chain that stops at its longest may still come to rest later; one whose next
    // state it has passed goes round for ever.
    endless_chain = endless_chain ||
                    std::find(chain.begin(), chain.begin() + length, at) != chain.begin() + length;
    while (endless_chain && length > 0)
      write_shared(x.figure, chain[--length], never_rests);
    return -1;
  }
  while (length > 0) {
    ++known;
    // Joined to a known way to rest, the chain may come to be longer than the longest:
    // its states from there back to the start rest no sooner.
    const std::uint8_t figure =
        known < longest_chain ? static_cast<std::uint8_t>(known + 1) : never_rests;
    write_shared(x.figure, chain[--length], figure);
  }
  return known < longest_chain ? known : -1;
}

}  // namespace

void rest(exploration& x, report& result) {
  x.clear_results();
  x.clear_failures();
  in_threads(x.jobs(), [&](int worker) {
    auto& mine = x.results[static_cast<std::size_t>(worker)];
    x.share_out(x.parts, worker, [&](std::uint32_t part) {
      for_each_in_part(x.visited, part, [&](state_number t) {
        const int distance = rest_distance(x, t);
        if (distance < 0) {
          x.note_failure(worker, t);
          return;
        }
        mine.value = std::max(mine.value, worst_key(distance, x.round_of(t), t));
      });
    });
  });
  const std::uint64_t worst = x.merged_worst();
  result.worst_rest = key_value(worst);
  result.worst_rest_state = key_state(worst);
}

}  // namespace verify
