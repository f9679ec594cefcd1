#include "layers.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

#include "layer_work.hpp"
#include "rest.hpp"
#include "workers.hpp"

namespace verify {

namespace {

// Passes each state's bit down to the states below it along the buttons given: a state
// is then in the set when some state above it was.
void spread_down(std::uint64_t* words, std::uint32_t buttons) {
  for (unsigned bit = 0; bit < low_bits; ++bit) {
    if ((buttons >> bit & 1U) == 0) continue;
    const std::uint64_t high = positions_holding(bit);
    const unsigned step = 1U << bit;
    for (std::uint32_t word = 0; word < words_per_part; ++word)
      words[word] |= (words[word] & high) >> step;
  }
  for (unsigned bit = low_bits; bit < static_cast<unsigned>(button_count); ++bit) {
    if ((buttons >> bit & 1U) == 0) continue;
    const std::uint32_t step = 1U << (bit - low_bits);
    for (std::uint32_t base = 0; base < words_per_part; base += 2 * step) {
      std::uint64_t* __restrict low = words + base;
      const std::uint64_t* __restrict high = words + base + step;
      for (std::uint32_t at = 0; at < step; ++at)
        low[at] |= high[at];
    }
  }
}

}  // namespace

longest_wait settle_waits_in_layers(exploration& x, const set_cycles& cycles, std::uint32_t b) {
  const holding_sets sets(x, cycles, b);
  const std::size_t count = sets.count();
  const auto bit = static_cast<unsigned>(std::countr_zero(b));
  // unserved: the reached states that hold b from which it is not surely served within k
  // cycles, whatever the presses; bounded: the states whose worst wait above them is at
  // most k.
  part_sets unserved = sets.every_live();
  part_sets bounded(count);
  std::vector<const std::uint64_t*> bounded_of_part(count);
  for (std::size_t index = 0; index < count; ++index)
    bounded_of_part[index] = &bounded[index * words_per_part];
  std::vector<std::uint8_t> last_pressed_served(count, 0);
  // A part is worked again only where what it reads changed in the work before.
  std::vector<std::uint8_t> served_grew(count, 0);
  std::vector<std::uint8_t> serving_slices(count * slices_per_part, 0);
  std::vector<std::uint8_t> whole_slices(count * slices_per_part, 0);  // left alone from then on
  std::vector<std::uint8_t> bounded_grew(count, 1);
  int layer = 0;
  bool serving = false;  // the next work makes served of layer + 1, else bounded of layer
  work_list work(count * slices_per_part);
  for (std::size_t index = 0; index < count; ++index)
    work.add(index);
  // After the first layer, a state is served only where its successor was bounded by the
  // last: the words with states bounded by it are kept a bit each.
  std::vector<std::uint64_t> bounded_words(count * bit_words_per_part, 0);
  const auto serve_slice_of = [&](std::uint32_t task) {
    const std::size_t index = task / slices_per_part;
    const std::uint32_t slice = task % slices_per_part;
    word_bits looked_at;
    if (layer > 0) looked_at = leading_into(cycles.parts[index], slice, bounded_words, b);
    serving_slices[task] =
        serve_slice(sets, index, slice, &unserved[index * words_per_part], nullptr, bounded_of_part,
                    0, layer > 0 ? &looked_at : nullptr);
    if ((serving_slices[task] & whole) != 0) whole_slices[task] = 1;
  };
  // A state is bounded when no reached state above it along the buttons the panel may
  // press is unserved.
  const auto bound_part = [&](std::size_t index, std::vector<std::uint64_t>& above) {
    const std::size_t first = index * words_per_part;
    std::copy(&unserved[first], &unserved[first] + words_per_part, above.begin());
    spread_down(above.data(), sets.cycles.parts[index].allowed & ~b);
    const std::uint32_t part = sets.cycles.parts[index].part;
    if (layer == 0) x.worst_waits.clear_part(part);
    bool mine_grew = false;
    std::uint64_t* const bounded_here = &bounded[first];
    for (std::uint32_t word = 0; word < words_per_part; ++word) {
      const std::uint64_t now = sets.holding(word) & ~above[word];
      const std::uint64_t fresh = now & ~bounded_here[word];
      bounded_here[word] = now;
      if (fresh == 0) continue;
      bounded_words[index * bit_words_per_part + word / 64] |= std::uint64_t{1} << word % 64;
      mine_grew = true;
      // The figures of the states the elevator never reaches are never read.
      const places_holding places = places_of(word, fresh & sets.live(index, word), bit);
      if (places.states != 0)
        x.worst_waits.write(part, places.first, places.states, static_cast<std::uint8_t>(layer));
    }
    bounded_grew[index] = mine_grew ? 1 : 0;
  };
  std::vector<std::vector<std::uint64_t>> above(static_cast<std::size_t>(x.jobs()),
                                                std::vector<std::uint64_t>(words_per_part));
  in_lockstep(
      std::min(x.jobs(), threads_a_button),
      [&](int worker) {
        if (serving) {
          work.take_in_turn(serve_slice_of);
        } else {
          work.take_in_turn([&](std::uint32_t index) {
            bound_part(index, above[static_cast<std::size_t>(worker)]);
          });
        }
      },
      [&]() noexcept {
        if (!serving) {
          serving = true;
          work.restart();
          add_slices(work, cycles, bounded_grew, whole_slices, layer == 0);
          return true;
        }
        ++layer;
        serving = false;
        std::fill(bounded_words.begin(), bounded_words.end(), 0);
        growth_of_parts(work, serving_slices, served_grew);
        // The parts left out of the next bounds keep theirs.
        std::fill(bounded_grew.begin(), bounded_grew.end(), 0);
        bool any_grew = false;
        work.restart();
        for (std::size_t index = 0; index < count; ++index) {
          if ((served_grew[index] & pressed_grown) != 0)
            last_pressed_served[index] = static_cast<std::uint8_t>(layer);
          if (served_grew[index] == 0) continue;
          any_grew = true;
          work.add(index);
        }
        return any_grew && layer < endless;
      });
  // The states never bounded wait for ever above, counted as the longest chain.
  for (std::size_t index = 0; index < count; ++index) {
    const std::uint32_t part = sets.cycles.parts[index].part;
    for (std::uint32_t word = 0; word < words_per_part; ++word) {
      const std::size_t at = index * words_per_part + word;
      const places_holding never = places_of(word, sets.live(index, word) & ~bounded[at], bit);
      if (never.states != 0) x.worst_waits.write(part, never.first, never.states, endless);
      if ((sets.pressed(index, word) & unserved[at]) != 0) last_pressed_served[index] = endless;
    }
  }
  // The worst wait is that of the parts whose pressed states are served last.
  longest_wait longest;
  longest.cycles = *std::max_element(last_pressed_served.begin(), last_pressed_served.end());
  for (std::size_t index = 0; index < count && longest.cycles != 0; ++index) {
    if (last_pressed_served[index] == longest.cycles)
      longest.parts.push_back(sets.cycles.parts[index].part);
  }
  return longest;
}

}  // namespace verify
