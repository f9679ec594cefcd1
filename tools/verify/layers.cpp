#include "layers.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstring>
#include <vector>

#include "rest.hpp"
#include "words.hpp"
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

// The states of part `index`'s word among `live` whose cycle serves b or leads into the set
// `after` (its words, by the index of each reached part; with flip all ones, the words of
// the set's complement).
std::uint64_t served_or_into(const set_cycles& cycles, std::size_t index, std::uint32_t word,
                             std::uint64_t live, std::uint32_t b,
                             const std::vector<const std::uint64_t*>& after, std::uint64_t flip) {
  const part_cycles& mine = cycles.parts[index];
  const std::size_t count = mine.successors.size();
  const std::uint64_t* masks =
      &mine.masks[cycles.keys[static_cast<std::size_t>(mine.floor) * words_per_part + word] *
                  count];
  std::uint64_t into = 0;
  for (std::size_t s = 0; s < count; ++s) {
    const std::uint64_t going = masks[s] & live;
    if (going == 0) continue;
    const successor& next = mine.successors[s];
    if ((next.cleared & b) != 0) {
      into |= going;
    } else {
      into |= going & next.before(after[next.next], word, flip);
    }
  }
  return into;
}

// The layers' common ground: each reached part's states that hold b, and of them those in
// which b was just pressed where the panel may press it; with no button, every reached
// state, for the way to rest.
struct holding_sets {
  const exploration& x;
  const set_cycles& cycles;
  std::uint32_t b;
  holding_words where{b};

  holding_sets(const exploration& e, const set_cycles& c, std::uint32_t button)
      : x(e), cycles(c), b(button) {}
  [[nodiscard]] std::size_t count() const { return cycles.parts.size(); }
  [[nodiscard]] std::uint32_t first_word(std::size_t index) const {
    return cycles.parts[index].part * words_per_part;
  }
  [[nodiscard]] std::uint64_t live(std::size_t index, std::uint32_t word) const {
    if (b == 0) return x.visited.words[first_word(index) + word];
    if (!where.picks(word)) return 0;
    return where.holding(x.visited, first_word(index), word);
  }
  [[nodiscard]] std::uint64_t pressed(std::size_t index, std::uint32_t word) const {
    if (b == 0) return live(index, word);
    if (!where.picks(word) || (cycles.parts[index].allowed & b) == 0) return 0;
    return where.pressed(x.visited, first_word(index), word);
  }
  [[nodiscard]] std::uint64_t holding(std::uint32_t word) const {
    if (b == 0) return ~std::uint64_t{0};
    return where.picks(word) ? where.within : 0;
  }
};

}  // namespace

set_cycles::set_cycles(const exploration& x) : parts(x.parts.size()) {
  std::vector<std::uint32_t> index_of(control_parts(), 0);
  for (std::size_t index = 0; index < x.parts.size(); ++index)
    index_of[x.parts[index]] = static_cast<std::uint32_t>(index);
  keys.resize(std::size_t{floors} * words_per_part);
  for (std::int32_t floor = 0; floor < floors; ++floor) {
    for (std::uint32_t word = 0; word < words_per_part; ++word)
      keys[static_cast<std::size_t>(floor) * words_per_part + word] =
          static_cast<std::uint16_t>(key_of_word(floor, word));
  }
  for (std::size_t index = 0; index < x.parts.size(); ++index) {
    part_cycles& mine = parts[index];
    mine.part = x.parts[index];
    const state_number first = state_number::of(mine.part, 0);
    mine.allowed = first.allowed_presses();
    const std::int32_t floor = first.floor();
    mine.floor = floor;
    // The successor of each region that a reached state stands in.
    std::vector<std::uint16_t> codes;
    std::vector<std::int32_t> successor_of_region(regions, -1);
    for (std::uint32_t region = 0; region < regions; ++region) {
      const std::size_t at = std::size_t{mine.part} * regions + region;
      if ((x.region_steps[at] & region_step_known) == 0) continue;
      const std::uint16_t code = x.region_successors[at];
      auto found = std::find(codes.begin(), codes.end(), code);
      if (found == codes.end()) found = codes.insert(codes.end(), code);
      successor_of_region[region] = static_cast<std::int32_t>(found - codes.begin());
    }
    for (const std::uint16_t code : codes) {
      successor s;
      s.next = index_of[code >> 3U];
      s.cleared = state_number::of(mine.part, all_buttons).buttons() &
                  ~successor_of(state_number::of(mine.part, all_buttons), code).buttons();
      s.cleared_words = s.cleared >> low_bits;
      const std::uint32_t low = s.cleared & low_buttons;
      if (low != 0) {
        s.low_step = low;
        s.cleared_positions = positions_holding(static_cast<unsigned>(std::countr_zero(low)));
      }
      mine.successors.push_back(s);
      if (std::find(mine.next_parts.begin(), mine.next_parts.end(), s.next) ==
          mine.next_parts.end())
        mine.next_parts.push_back(s.next);
    }
    const std::size_t count = mine.successors.size();
    mine.masks.assign(word_keys * count, 0);
    for (std::uint32_t key = 0; key < word_keys; ++key) {
      for (std::uint32_t low = 0; low <= low_buttons; ++low) {
        const std::int32_t s = successor_of_region[region_of_key(floor, key, low)];
        if (s >= 0)
          mine.masks[key * count + static_cast<std::size_t>(s)] |= std::uint64_t{1} << low;
      }
    }
  }
}

namespace {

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

// Of the words of a part, a bit each, those whose states' successor by `next` lies in a
// word set in `words` (the successor's part's words, a bit each): the word with next's
// cleared buttons taken out.
std::uint64_t words_into(const std::uint64_t* words, std::uint32_t at,
                         std::uint32_t cleared_words) {
  const std::uint32_t high = cleared_words >> low_bits;
  const std::uint32_t low = cleared_words & low_buttons;
  std::uint64_t bits = words[at & ~high];
  if (low == 0) return bits;
  for (unsigned bit = 0; bit < low_bits; ++bit) {
    if ((low >> bit & 1U) != 0) bits &= ~positions_holding(bit);
  }
  for (unsigned bit = 0; bit < low_bits; ++bit) {
    if ((low >> bit & 1U) != 0) bits |= bits << (1U << bit);
  }
  return bits;
}

// A set's words that changed, a bit each, by the index of each reached part.
constexpr std::uint32_t bit_words_per_part = words_per_part / 64;

// The words of a slice of a part whose states lead, by a cycle that keeps b, into a word
// that changed.
word_bits leading_into(const part_cycles& mine, std::uint32_t slice,
                       const std::vector<std::uint64_t>& changed, std::uint32_t b) {
  word_bits looked_at;
  for (const successor& next : mine.successors) {
    if ((next.cleared & b) != 0) continue;
    const std::uint64_t* words = &changed[std::size_t{next.next} * bit_words_per_part];
    for (std::uint32_t at = 0; at < looked_at.bits.size(); ++at)
      looked_at.bits[at] |= words_into(words, slice * slice_words / 64 + at, next.cleared_words);
  }
  return looked_at;
}

// Finds, in the slice of part index's unserved states, those whose cycle serves b or leads
// into the sets `after` of the parts its cycles lead to (with flip all ones, out of them):
// into `fresh` where given, else taken out of the unserved states at once. Says whether
// any were found, whether a state in which b was just pressed where the panel may press it
// among them, and whether the slice had none unserved.
std::uint8_t serve_slice(const holding_sets& sets, std::size_t index, std::uint32_t slice,
                         std::uint64_t* unserved, std::uint64_t* fresh,
                         const std::vector<const std::uint64_t*>& after, std::uint64_t flip,
                         const word_bits* looked_at = nullptr, word_bits* found = nullptr) {
  std::uint8_t growth = whole;
  const std::uint32_t first = slice * slice_words;
  const auto serve_word = [&](std::uint32_t word) {
    const std::uint64_t left = unserved[word];
    if (left == 0) return;
    growth &= static_cast<std::uint8_t>(~whole);
    const std::uint64_t now = served_or_into(sets.cycles, index, word, left, sets.b, after, flip);
    if (now == 0) return;
    if (fresh != nullptr) {
      fresh[word] = now;
      if (found != nullptr)
        found->bits[(word - first) / 64] |= std::uint64_t{1} << (word - first) % 64;
    } else {
      unserved[word] = left & ~now;
    }
    growth |= grown;
    if ((now & sets.pressed(index, word)) != 0) growth |= pressed_grown;
  };
  if (looked_at == nullptr) {
    for (std::uint32_t word = first; word < first + slice_words; ++word)
      serve_word(word);
    return growth;
  }
  // Only some words are looked at: whether the others are all served is not known.
  growth &= static_cast<std::uint8_t>(~whole);
  for (std::uint32_t at = 0; at < looked_at->bits.size(); ++at) {
    for (std::uint64_t bits = looked_at->bits[at]; bits != 0; bits &= bits - 1)
      serve_word(first + at * 64 + static_cast<std::uint32_t>(std::countr_zero(bits)));
  }
  return growth;
}

// Eight bits as eight bytes: all ones where the bit is set.
constexpr std::array<std::uint64_t, 256> bytes_of_bits = [] {
  std::array<std::uint64_t, 256> bytes{};
  for (unsigned bits = 0; bits < 256; ++bits) {
    for (unsigned at = 0; at < 8; ++at)
      bytes.at(bits) |= ((bits >> at & 1U) != 0 ? std::uint64_t{0xFF} : 0U) << (8 * at);
  }
  return bytes;
}();

// Writes the figure into the bytes of a word's states whose bits are given, 64 bytes side
// by side: the states that enter a layer together mostly share their word. The bytes were
// zero.
void write_figure(std::uint8_t* states, std::uint64_t bits, std::uint8_t figure) {
  const std::uint64_t figures = figure * 0x0101010101010101ULL;
  for (unsigned eighth = 0; eighth < 8; ++eighth, bits >>= 8U) {
    if ((bits & 0xFFU) == 0) continue;
    const std::uint64_t bytes = bytes_of_bits[bits & 0xFFU];
    std::uint64_t eight = 0;
    std::memcpy(&eight, states + std::size_t{8} * eighth, sizeof eight);
    eight |= figures & bytes;
    std::memcpy(states + std::size_t{8} * eighth, &eight, sizeof eight);
  }
}

}  // namespace

namespace {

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
                const std::vector<std::uint8_t>& left_alone, bool every) noexcept {
  for (std::size_t index = 0; index < cycles.parts.size(); ++index) {
    if (!every && !cycles.parts[index].leads_to_change(grew)) continue;
    for (std::size_t task = index * slices_per_part; task < (index + 1) * slices_per_part; ++task) {
      if (left_alone[task] == 0) work.add(task);
    }
  }
}

// What the slices worked made, by part: grown and pressed_grown.
void growth_of_parts(const work_list& work, const std::vector<std::uint8_t>& of_slices,
                     std::vector<std::uint8_t>& of_parts) noexcept {
  std::fill(of_parts.begin(), of_parts.end(), 0);
  for (const std::uint32_t task : work.items)
    of_parts[task / slices_per_part] |=
        static_cast<std::uint8_t>(of_slices[task] & (grown | pressed_grown));
}

}  // namespace

namespace {

// Chains without presses, a layer at a time: layer k takes out of `unserved` (by part index
// and word) the states whose cycle clears b or leads to a state out of it, for k = 1 up
// to most_layers or until a layer takes none. last_taken(layer, index, word, states) is
// told of the states the last layer that took any took. Returns the last layer that took
// a state of sets.pressed.
template <typename LastTaken>
int chains_in_layers(const holding_sets& sets, std::vector<std::uint64_t>& unserved,
                     int most_layers, LastTaken last_taken) {
  const set_cycles& cycles = sets.cycles;
  const std::size_t count = sets.count();
  // fresh: the states the next layer takes, kept apart until every slice of it is made,
  // so that each layer reads the last one whole; a word of it is read only in the layer
  // that wrote it, and the last layer's stay for last_taken.
  std::vector<std::uint64_t> fresh(count * words_per_part, 0);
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
    for (std::size_t at = 0; at < slice_words / 64; ++at) {
      for (std::uint64_t bits = words[at]; bits != 0; bits &= bits - 1) {
        const std::size_t word = first + at * 64 + static_cast<std::size_t>(std::countr_zero(bits));
        unserved[word] &= ~fresh[word];
      }
    }
  };
  in_lockstep(
      sets.x.jobs(),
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

int worst_without_presses_in_layers(const exploration& x, const set_cycles& cycles,
                                    std::uint32_t b) {
  const holding_sets sets(x, cycles, b);
  const std::size_t count = sets.count();
  // The reached states that hold b whose chain without presses does not serve it within
  // k cycles.
  std::vector<std::uint64_t> unserved(count * words_per_part, 0);
  for (std::size_t index = 0; index < count; ++index) {
    for (std::uint32_t word = 0; word < words_per_part; ++word)
      unserved[index * words_per_part + word] = sets.live(index, word);
  }
  const int worst = chains_in_layers(sets, unserved, endless,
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

void rest_in_layers(exploration& x, const set_cycles& cycles, report& result) {
  x.clear_results();
  x.clear_failures();
  const holding_sets sets(x, cycles, 0);
  const std::size_t count = sets.count();
  // The reached states whose chain without presses has not come to rest within k cycles;
  // a state at rest has nothing pressed, so it is the first of its part.
  std::vector<std::uint64_t> unresting(count * words_per_part, 0);
  std::uint64_t at_rest = 0;  // the nearest state at rest, as a worst_key
  for (std::size_t index = 0; index < count; ++index) {
    for (std::uint32_t word = 0; word < words_per_part; ++word)
      unresting[index * words_per_part + word] = sets.live(index, word);
    const state_number first = state_number::of(cycles.parts[index].part, 0);
    if ((unresting[index * words_per_part] & 1U) != 0 && x.at_rest(first)) {
      unresting[index * words_per_part] &= ~std::uint64_t{1};
      at_rest = std::max(at_rest, worst_key(0, x.level[first], first));
    }
  }
  // The worst way to rest is from the states the last layer took; of them the nearest.
  std::uint64_t longest = at_rest;
  chains_in_layers(
      sets, unresting, longest_chain - 1,
      [&](int layer, std::size_t index, std::uint32_t word, std::uint64_t states) {
        const std::uint32_t first = (sets.first_word(index) + word) * 64;
        for (; states != 0; states &= states - 1) {
          const state_number t{first + static_cast<std::uint32_t>(std::countr_zero(states))};
          longest = std::max(longest, worst_key(layer, x.level[t], t));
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

longest_wait settle_waits_in_layers(exploration& x, const set_cycles& cycles, std::uint32_t b) {
  const holding_sets sets(x, cycles, b);
  const std::size_t count = sets.count();
  // unserved: the reached states that hold b from which it is not surely served within k
  // cycles, whatever the presses; bounded: the states whose worst wait above them is at
  // most k.
  std::vector<std::uint64_t> unserved(count * words_per_part, 0);
  for (std::size_t index = 0; index < count; ++index) {
    for (std::uint32_t word = 0; word < words_per_part; ++word)
      unserved[index * words_per_part + word] = sets.live(index, word);
  }
  std::vector<std::uint64_t> bounded(count * words_per_part, 0);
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
    std::uint8_t* figures = &x.figure[state_number::of(sets.cycles.parts[index].part, 0)];
    if (layer == 0) std::memset(figures, 0, part_size);
    bool mine_grew = false;
    for (std::uint32_t word = 0; word < words_per_part; ++word) {
      const std::uint64_t now = sets.holding(word) & ~above[word];
      const std::uint64_t fresh = now & ~bounded[first + word];
      bounded[first + word] = now;
      if (fresh == 0) continue;
      bounded_words[index * bit_words_per_part + word / 64] |= std::uint64_t{1} << word % 64;
      mine_grew = true;
      write_figure(&figures[std::size_t{word} * 64], fresh, static_cast<std::uint8_t>(layer));
    }
    bounded_grew[index] = mine_grew ? 1 : 0;
  };
  std::vector<std::vector<std::uint64_t>> above(static_cast<std::size_t>(x.jobs()),
                                                std::vector<std::uint64_t>(words_per_part));
  in_lockstep(
      x.jobs(),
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
    std::uint8_t* figures = &x.figure[state_number::of(sets.cycles.parts[index].part, 0)];
    for (std::uint32_t word = 0; word < words_per_part; ++word) {
      const std::size_t at = index * words_per_part + word;
      for (std::uint64_t never = sets.holding(word) & ~bounded[at]; never != 0; never &= never - 1)
        figures[word * 64 + static_cast<unsigned>(std::countr_zero(never))] = endless;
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
