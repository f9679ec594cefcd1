#include "layer_work.hpp"

#include <bit>

namespace verify {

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
      s.cleared = cleared_by(code, floor);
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

}  // namespace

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
                         const word_bits* looked_at, word_bits* found) {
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

}  // namespace verify
