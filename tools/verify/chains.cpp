#include "chains.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <vector>

#include "layer_work.hpp"
#include "rest.hpp"
#include "workers.hpp"

namespace verify {

namespace {

// Chains without presses, a layer at a time: layer k takes out of `unserved` (by part index
// and word) the states whose cycle clears b or leads to a state out of it, for k = 1 up
// to most_layers or until a layer takes none. last_taken(layer, index, word, states) is
// told of the states the last layer that took any took. Returns the last layer that took
// a state of sets.pressed.
template <typename LastTaken>
int chains_in_layers(const holding_sets& sets, part_sets& unserved, int most_layers, int threads,
                     LastTaken last_taken) {
  const set_cycles& cycles = sets.cycles;
  const std::size_t count = sets.count();
  // fresh: the states the next layer takes, kept apart until every slice of it is made,
  // so that each layer reads the last one whole; a word of it is read only in the layer
  // that wrote it, and the last layer's stay for last_taken.
  part_sets fresh(count);
  std::vector<const std::uint64_t*> unserved_of_part(count);
  for (std::size_t index = 0; index < count; ++index)
    unserved_of_part[index] = &unserved[index * words_per_part];
  std::vector<std::uint8_t> grew(count, 1);
  std::vector<std::uint8_t> growing(count * slices_per_part, 0);
  std::vector<std::uint8_t> settled(count * slices_per_part, 0);  // every state served
  work_list work(count * slices_per_part);
  add_slices(work, cycles, grew, settled, true);
  // After the first layer, a state is taken by the next only where its successor was by
  // the last: the words with fresh states are kept a bit each, the last layer's and the
  // one in the making, and only the words leading into the last layer's are looked at.
  std::array<std::vector<std::uint64_t>, 2> fresh_words;
  fresh_words[0].assign(count * bit_words_per_part, 0);
  fresh_words[1].assign(count * bit_words_per_part, 0);
  std::size_t last = 0;
  int layer = 0;
  int worst = 0;
  int last_taking = 0;
  bool making = true;  // the next work makes a layer's fresh states, else takes them in
  const auto make_slice = [&](std::uint32_t task) {
    const std::size_t index = task / slices_per_part;
    const std::uint32_t slice = task % slices_per_part;
    const std::size_t first = index * words_per_part;
    word_bits looked_at;
    if (layer > 0) looked_at = leading_into(cycles.parts[index], slice, fresh_words[last], sets.b);
    word_bits found;
    growing[task] = serve_slice(sets, index, slice, &unserved[first], &fresh[first],
                                unserved_of_part, ~0ULL, layer > 0 ? &looked_at : nullptr, &found);
    if ((growing[task] & whole) != 0) settled[task] = 1;
    std::copy(found.bits.begin(), found.bits.end(),
              &fresh_words[1 - last][std::size_t{task} * found.bits.size()]);
  };
  const auto take_in_slice = [&](std::uint32_t task) {
    const std::size_t first = std::size_t{task} * slice_words;
    const std::uint64_t* words = &fresh_words[1 - last][first / 64];
    // A slice's words stand side by side, within its part's.
    std::uint64_t* const left = &unserved[first];
    const std::uint64_t* const taken = &fresh[first];
    for (std::size_t at = 0; at < slice_words / 64; ++at) {
      for (std::uint64_t bits = words[at]; bits != 0; bits &= bits - 1) {
        const std::size_t word = at * 64 + static_cast<std::size_t>(std::countr_zero(bits));
        left[word] &= ~taken[word];
      }
    }
  };
  in_lockstep(
      threads,
      [&](int /*worker*/) {
        if (making) {
          work.take_in_turn(make_slice);
        } else {
          work.take_in_turn(take_in_slice);
        }
      },
      [&]() noexcept {
        if (!making) {
          making = true;
          last = 1 - last;
          std::fill(fresh_words[1 - last].begin(), fresh_words[1 - last].end(), 0);
          work.restart();
          add_slices(work, cycles, grew, settled, false);
          return layer < most_layers;
        }
        ++layer;
        growth_of_parts(work, growing, grew);
        if (std::any_of(grew.begin(), grew.end(),
                        [](std::uint8_t g) { return (g & pressed_grown) != 0; }))
          worst = layer;
        // Only the slices that grew have fresh states to take in.
        std::size_t kept = 0;
        for (const std::uint32_t task : work.items) {
          if ((growing[task] & grown) != 0) work.items[kept++] = task;
        }
        work.items.resize(kept);
        work.taken = 0;
        making = false;
        if (kept > 0) last_taking = layer;
        return kept > 0;
      });
  // The words of the last layer that took any are those last taken in.
  for (std::size_t at = 0; at < fresh_words[last].size(); ++at) {
    for (std::uint64_t bits = fresh_words[last][at]; bits != 0; bits &= bits - 1) {
      const std::size_t word = at * 64 + static_cast<std::size_t>(std::countr_zero(bits));
      last_taken(last_taking, word / words_per_part,
                 static_cast<std::uint32_t>(word % words_per_part), fresh[word]);
    }
  }
  return worst;
}

}  // namespace

int worst_without_presses_in_layers(const exploration& x, const set_cycles& cycles, std::uint32_t b,
                                    int threads) {
  // Without presses after it, a press anywhere counts: the panel's restriction is the
  // worst wait's alone.
  const holding_sets sets(x, cycles, b, true);
  const std::size_t count = sets.count();
  // The reached states that hold b whose chain without presses does not serve it within
  // k cycles.
  part_sets unserved = sets.every_live();
  const int worst = chains_in_layers(sets, unserved, endless, threads,
                                     [](int, std::size_t, std::uint32_t, std::uint64_t) {});
  // A state whose chain never serves b waits for ever, counted as the longest chain.
  for (std::size_t index = 0; index < count; ++index) {
    for (std::uint32_t word = 0; word < words_per_part; ++word) {
      if ((sets.pressed(index, word) & unserved[index * words_per_part + word]) != 0)
        return endless;
    }
  }
  return worst;
}

int buttons_at_once(int jobs) {
  // Each holds two sets of the states meanwhile.
  constexpr int most_at_once = 3;
  return std::clamp(jobs / threads_a_button, 1, most_at_once);
}

std::array<int, button_count> worst_waits_without_presses(const exploration& x,
                                                          const set_cycles& cycles,
                                                          std::uint32_t asked) {
  std::array<int, button_count> worst{};
  std::vector<int> bits;
  for (int bit = 0; bit < button_count; ++bit) {
    if ((asked >> static_cast<unsigned>(bit) & 1U) != 0) bits.push_back(bit);
  }
  const int at_once = buttons_at_once(x.jobs());
  std::atomic<std::size_t> taken = 0;
  in_threads(at_once, [&](int /*group*/) {
    const int threads = std::min(x.jobs() / at_once, threads_a_button);
    for (std::size_t index = taken++; index < bits.size(); index = taken++) {
      const int bit = bits[index];
      worst.at(static_cast<std::size_t>(bit)) =
          worst_without_presses_in_layers(x, cycles, 1U << static_cast<unsigned>(bit), threads);
    }
  });
  return worst;
}

void rest_in_layers(exploration& x, const set_cycles& cycles, report& result) {
  x.clear_results();
  x.clear_failures();
  const holding_sets sets(x, cycles, 0);
  const std::size_t count = sets.count();
  // The reached states whose chain without presses has not come to rest within k cycles;
  // a state at rest has nothing pressed, so it is the first of its part.
  part_sets unresting = sets.every_live();
  std::uint64_t at_rest = 0;  // the nearest state at rest, as a worst_key
  for (std::size_t index = 0; index < count; ++index) {
    const state_number first = state_number::of(cycles.parts[index].part, 0);
    if ((unresting[index * words_per_part] & 1U) != 0 && x.at_rest(first)) {
      unresting[index * words_per_part] &= ~std::uint64_t{1};
      at_rest = std::max(at_rest, worst_key(0, x.round_of(first), first));
    }
  }
  // The worst way to rest is from the states the last layer took; of them the nearest.
  std::uint64_t longest = at_rest;
  chains_in_layers(
      sets, unresting, longest_chain - 1, x.jobs(),
      [&](int layer, std::size_t index, std::uint32_t word, std::uint64_t states) {
        const std::uint32_t first = (sets.first_word(index) + word) * 64;
        for (; states != 0; states &= states - 1) {
          const state_number t{first + static_cast<std::uint32_t>(std::countr_zero(states))};
          longest = std::max(longest, worst_key(layer, x.round_of(t), t));
        }
      });
  // The states that have not come to rest within the longest chain.
  for (std::size_t index = 0; index < count; ++index) {
    for (std::uint32_t word = 0; word < words_per_part; ++word) {
      const std::uint32_t first = (sets.first_word(index) + word) * 64;
      for (std::uint64_t left = unresting[index * words_per_part + word]; left != 0;
           left &= left - 1)
        x.note_failure(0, state_number{first + static_cast<std::uint32_t>(std::countr_zero(left))});
    }
  }
  result.worst_rest = key_value(longest);
  result.worst_rest_state = key_state(longest);
}

}  // namespace verify
