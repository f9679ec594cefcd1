#pragma once

// Service: how long each button can stay pressed.
//
// At the start of each cycle the panel may press any buttons but those of the floor
// where the cabin stands while its motor is stopped. For a pressed button b, wait(t)
// counts the cycles from the state t up to and including the one whose controller step
// clears b, whatever the panel presses meanwhile:
//   wait(t) = 1                                  when the step from t clears b,
//           = 1 + max over presses P of wait(u + P)   with u the state after it.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "exploration.hpp"
#include "rest.hpp"

namespace verify {

// Which parts the cycles of each part lead to: links[part * control_parts() + next].
std::vector<std::uint8_t> part_links(exploration& x);

// The service of the button with the given bit, in the report, with its witness.
void serve(exploration& x, int bit, report& result, const std::vector<std::uint8_t>& links);

// The wait of b from t with the figures as they stand: those above each state once
// serve has worked them out.
inline std::uint8_t wait_with_figures(const exploration& x, state_number t, std::uint32_t b) {
  const state_number after = x.next(t);
  if (!after.holds(b)) return 1;
  return static_cast<std::uint8_t>(std::min<int>(endless, 1 + read_shared(x.figure, after)));
}

}  // namespace verify
