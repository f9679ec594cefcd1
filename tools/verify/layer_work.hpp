#pragma once

// What the work in layers shares: each reached part's cycles and their successors, the
// sets each layer reads, the slices the workers take in turn, and a slice's states served
// by the cycles of their regions.

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "exploration.hpp"
#include "words.hpp"

namespace verify {

// Four threads take a button's layers about as fast as more: a layer is little work, and
// more threads only wait longer for one another between two.
constexpr int threads_a_button = 4;

// One successor of a part's cycles: the part it leads to and the buttons it clears.
struct successor {
  std::uint32_t next = 0;     // the index of the part reached, among the parts reached
  std::uint32_t cleared = 0;  // the buttons cleared
  std::uint32_t cleared_words = 0;
  std::uint64_t cleared_positions = 0;  // the bits holding a low button cleared
  unsigned low_step = 0;                // that button's bit value, 0 where none is cleared

  // The states of a word whose state after the cycle is in the set `after`, or with flip
  // all ones, out of it.
  [[nodiscard]] std::uint64_t before(const std::uint64_t* after, std::uint32_t word,
                                     std::uint64_t flip) const {
    std::uint64_t bits = after[word & ~cleared_words] ^ flip;
    if (low_step == 0) return bits;
    bits &= ~cleared_positions;
    return bits | bits << low_step;
  }
};

// The cycles of a reached part: its successors, and for each key of a word the states of
// the word that go to each of them.
struct part_cycles {
  std::uint32_t part = 0;
  std::int32_t floor = 0;
  std::uint32_t allowed = 0;  // the buttons the panel may press
  std::vector<successor> successors;
  std::vector<std::uint64_t> masks;       // masks[key * successors.size() + s]
  std::vector<std::uint32_t> next_parts;  // the parts its cycles lead to, each once

  // Whether any part its cycles lead to changed, by the flags of the parts reached.
  [[nodiscard]] bool leads_to_change(const std::vector<std::uint8_t>& changed) const {
    return std::any_of(next_parts.begin(), next_parts.end(),
                       [&](std::uint32_t next) { return changed[next] != 0; });
  }
};

// Each reached part's cycles, from its regions' steps, and the key of each of its words.
struct set_cycles {
  std::vector<part_cycles> parts;
  std::vector<std::uint16_t> keys;  // keys[floor * words_per_part + word]

  explicit set_cycles(const exploration& x);
};

// Whether the waits may be worked out in layers: the cycles are known by their regions.
inline bool waits_in_layers(const exploration& x) {
  return x.region_successors.count != 0;
}

// A set of the reached parts' states, as words by part index and word; a part's words
// stand side by side. Natively in one block, which is mapped and handed back whole; in
// the browser in a block a part, which fits in the room reaching leaves behind, where
// one block of them all would go past it.
struct part_sets {
#if defined(__EMSCRIPTEN__)
  std::vector<std::vector<std::uint64_t>> parts;
  explicit part_sets(std::size_t count)
      : parts(count, std::vector<std::uint64_t>(words_per_part, 0)) {}
  std::uint64_t& operator[](std::size_t word) {
    return parts[word / words_per_part][word % words_per_part];
  }
  const std::uint64_t& operator[](std::size_t word) const {
    return parts[word / words_per_part][word % words_per_part];
  }
#else
  std::vector<std::uint64_t> words;
  explicit part_sets(std::size_t count) : words(count * words_per_part, 0) {}
  std::uint64_t& operator[](std::size_t word) {
    return words[word];
  }
  const std::uint64_t& operator[](std::size_t word) const {
    return words[word];
  }
#endif
};

// The layers' common ground: each reached part's states that hold b, and of them those in
// which b was just pressed where the panel may press it (or anywhere, with every_press: a
// wait without presses counts a press at the floor where the stopped cabin stands too);
// with no button, every reached state, for the way to rest.
struct holding_sets {
  const exploration& x;
  const set_cycles& cycles;
  std::uint32_t b;
  bool every_press;
  holding_words where{b};
  // Each reached part's words of the states reached, side by side, by part index.
  std::vector<const std::uint64_t*> reached;

  holding_sets(const exploration& e, const set_cycles& c, std::uint32_t button,
               bool any_press = false)
      : x(e), cycles(c), b(button), every_press(any_press), reached(c.parts.size()) {
    for (std::size_t index = 0; index < reached.size(); ++index)
      reached[index] = &x.visited.words[first_word(index)];
  }
  [[nodiscard]] std::size_t count() const { return cycles.parts.size(); }
  [[nodiscard]] std::uint32_t first_word(std::size_t index) const {
    return cycles.parts[index].part * words_per_part;
  }
  [[nodiscard]] std::uint64_t live(std::size_t index, std::uint32_t word) const {
    if (b == 0) return reached[index][word];
    if (!where.picks(word)) return 0;
    return reached[index][word] & where.within;
  }
  [[nodiscard]] std::uint64_t pressed(std::size_t index, std::uint32_t word) const {
    if (b == 0) return live(index, word);
    if (!where.picks(word) || (!every_press && (cycles.parts[index].allowed & b) == 0)) return 0;
    return where.pressed_in(reached[index], word);
  }
  [[nodiscard]] std::uint64_t holding(std::uint32_t word) const {
    if (b == 0) return ~std::uint64_t{0};
    return where.picks(word) ? where.within : 0;
  }
  // The live states of every reached part, by part index and word: where the layers
  // start from.
  [[nodiscard]] part_sets every_live() const {
    part_sets words(count());
    for (std::size_t index = 0; index < count(); ++index) {
      for (std::uint32_t word = 0; word < words_per_part; ++word)
        words[index * words_per_part + word] = live(index, word);
    }
    return words;
  }
};

// The serving layers are made a slice of a part at a time, so that the workers share out
// a layer whose growth lies in a few parts.
constexpr std::uint32_t slice_words = 512;
constexpr std::uint32_t slices_per_part = words_per_part / slice_words;
constexpr std::uint8_t grown = 1;
constexpr std::uint8_t pressed_grown = 2;
constexpr std::uint8_t whole = 4;  // every state of the slice was served already

// The words of a slice, a bit each.
struct word_bits {
  std::array<std::uint64_t, slice_words / 64> bits{};
};

// A set's words that changed, a bit each, by the index of each reached part.
constexpr std::uint32_t bit_words_per_part = words_per_part / 64;

// The words of a slice of a part whose states lead, by a cycle that keeps b, into a word
// that changed.
word_bits leading_into(const part_cycles& mine, std::uint32_t slice,
                       const std::vector<std::uint64_t>& changed, std::uint32_t b);

// Finds, in the slice of part index's unserved states, those whose cycle serves b or leads
// into the sets `after` of the parts its cycles lead to (with flip all ones, out of them):
// into `fresh` where given, else taken out of the unserved states at once. Says whether
// any were found, whether a state in which b was just pressed where the panel may press it
// among them, and whether the slice had none unserved.
std::uint8_t serve_slice(const holding_sets& sets, std::size_t index, std::uint32_t slice,
                         std::uint64_t* unserved, std::uint64_t* fresh,
                         const std::vector<const std::uint64_t*>& after, std::uint64_t flip,
                         const word_bits* looked_at = nullptr, word_bits* found = nullptr);

// The work of a layer that is left to do once what did not change is left out: the
// workers take its items in turn.
struct work_list {
  static constexpr std::size_t taken_at_once = 1;
  std::vector<std::uint32_t> items;
  alignas(64) std::atomic<std::size_t> taken = 0;  // on a line of its own, as every worker
                                                   // writes it

  explicit work_list(std::size_t most) { items.reserve(most); }
  template <typename Visit>
  void take_in_turn(Visit visit) {
    const std::size_t size = items.size();
    for (std::size_t at = taken.fetch_add(taken_at_once); at < size;
         at = taken.fetch_add(taken_at_once)) {
      for (std::size_t item = at; item < std::min(at + taken_at_once, size); ++item)
        visit(items[item]);
    }
  }
  // Starts the next list; within the room reserved, adding allocates nothing.
  void restart() noexcept {
    items.clear();
    taken = 0;
  }
  void add(std::size_t item) noexcept { items.push_back(static_cast<std::uint32_t>(item)); }
};

// Adds the slices of the parts whose cycles lead to a part that grew, but those left
// alone; every slice but those when `every` is true.
void add_slices(work_list& work, const set_cycles& cycles, const std::vector<std::uint8_t>& grew,
                const std::vector<std::uint8_t>& left_alone, bool every) noexcept;

// What the slices worked made, by part: grown and pressed_grown.
void growth_of_parts(const work_list& work, const std::vector<std::uint8_t>& of_slices,
                     std::vector<std::uint8_t>& of_parts) noexcept;

}  // namespace verify
