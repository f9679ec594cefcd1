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
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "chains.hpp"
#include "exploration.hpp"
#include "layers.hpp"
#include "rest.hpp"

namespace verify {

// What the waits of every button share, worked out once: where the cycles are known by
// their regions, each part's cycles by sets of states, for the waits in layers; else which
// parts the cycles of each part lead to, links[part * control_parts() + next], for the
// waits a state at a time.
struct service_ground {
  std::optional<set_cycles> cycles;
  std::vector<std::uint8_t> links;
  // Each button's worst wait without presses, where they were worked out side by side.
  std::optional<std::array<int, button_count>> without_presses;
};
// The cycles by sets of states are given where they are already worked out.
service_ground ground_of_service(exploration& x, std::optional<set_cycles> cycles);

// The service of the button with the given bit, in the report, with its witness.
void serve(exploration& x, int bit, report& result, const service_ground& ground);

}  // namespace verify
