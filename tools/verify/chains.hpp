#pragma once

// The chains of cycles without presses, a layer at a time on sets of states: where a
// button's chains clear it, and where every chain comes to rest.

#include <array>
#include <cstdint>

#include "exploration.hpp"
#include "layers.hpp"

namespace verify {

// The worst wait of b without presses from the reached states in which b has just been
// pressed where the panel may press it, worked out by the threads given.
int worst_without_presses_in_layers(const exploration& x, const set_cycles& cycles, std::uint32_t b,
                                    int threads);

// The same for every button whose bit is set in `asked`, by their bits, several buttons at
// once where there are cores enough: a button's layers gain little from more than a few
// threads, each taking too little of a layer.
std::array<int, button_count> worst_waits_without_presses(const exploration& x,
                                                          const set_cycles& cycles,
                                                          std::uint32_t asked);

// How many buttons those waits take at once with the jobs given: each holds two sets of
// the states.
int buttons_at_once(int jobs);

// The longest way to rest over the reached states, in the report, as rest() finds it a
// state at a time; a state that does not come to rest within the longest chain is noted
// as a failure.
void rest_in_layers(exploration& x, const set_cycles& cycles, report& result);

}  // namespace verify
