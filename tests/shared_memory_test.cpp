// The explorer's arrays and sets of states: a part read before it is written reads as
// zeros, and the walks over a part visit exactly the states they name.

#include "shared_memory.hpp"
#include "rounds.hpp"
#include "wait_figures.hpp"
#include "words.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

using verify::state_number;

TEST(SharedMemoryTest, APagedArrayReadsZerosUntilWrittenAndLeavesTheZerosToTheNext) {
  // A figure for every state, and for half of them.
  for (const std::size_t per_part :
       {std::size_t{verify::part_size}, std::size_t{verify::part_size / 2}}) {
    const std::size_t whole = std::size_t{verify::control_parts()} * per_part;
    for (int round = 0; round < 3; ++round) {
      verify::paged_array<std::uint8_t> figures(whole);
      EXPECT_EQ(figures[std::size_t{7}], 0) << "round " << round;
      figures[std::size_t{7}] = 9;
      EXPECT_EQ(figures[std::size_t{7}], 9);
      // The last of a part and the first of the next are apart.
      figures[per_part - 1] = 4;
      EXPECT_EQ(figures[per_part - 1], 4);
      const auto& unwritten = figures;
      EXPECT_EQ(unwritten[per_part], 0) << per_part << " a part";
      EXPECT_EQ(unwritten[whole - 1], 0) << "a part never written, read without writing";
    }
  }
  verify::paged_array<std::uint8_t> small(40);
  small[std::size_t{39}] = 1;
  EXPECT_EQ(small[std::size_t{38}], 0);
}

TEST(SharedMemoryTest, APagedArrayInPagesKeepsEachPageApartAndLetsAPartsPagesGo) {
  // Four bits a state, and a byte a state: four and eight pages a part.
  const auto check = [](auto zero, std::size_t per_part) {
    using element = decltype(zero);
    const std::size_t whole = std::size_t{verify::control_parts()} * per_part;
    const std::size_t page = verify::in_pages / sizeof(element);
    verify::paged_array<element> a(whole, verify::in_pages);
    ASSERT_EQ(a.parts.size(), whole / page);
    // The last element of every page of parts 0 to 2, and the first of the next.
    for (std::size_t at = page; at <= 3 * per_part; at += page) {
      a[at - 1] = 1;
      if (at < whole) a[at] = 2;
    }
    a[whole - 1] = 3;
    EXPECT_EQ(a[whole - 1], 3);
    a.release_part(per_part, per_part);
    const auto& kept = a;
    for (std::size_t at = page; at <= 3 * per_part; at += page) {
      const bool let_go = at - 1 >= per_part && at - 1 < 2 * per_part;
      EXPECT_EQ(kept[at - 1], let_go ? 0 : 1) << at - 1;
      const bool next_let_go = at >= per_part && at < 2 * per_part;
      EXPECT_EQ(kept[at], next_let_go ? 0 : 2) << at;
    }
    // Cleared across two pages of part 2, and no further.
    a.clear(2 * per_part + page - 1, 2);
    EXPECT_EQ(kept[2 * per_part + page - 1], 0);
    EXPECT_EQ(kept[2 * per_part + page], 0);
    EXPECT_EQ(kept[2 * per_part + 2 * page - 1], 1);
    EXPECT_EQ(kept[2 * per_part], 2);
    EXPECT_EQ(kept[2 * per_part + 2 * page], 2);
    EXPECT_EQ(kept[3 * per_part - 1], 1);
  };
  check(std::uint64_t{}, verify::part_size / 16);
  check(std::uint8_t{}, verify::part_size);
}

TEST(SharedMemoryTest, AWordsStatesHoldingAButtonStandAtTheirPlacesWithoutItsBit) {
  std::mt19937 draw(5);
  for (unsigned bit = 0; bit < static_cast<unsigned>(verify::button_count); ++bit) {
    for (int n = 0; n < 200; ++n) {
      const std::uint32_t word = draw() % verify::words_per_part | 1U << bit >> verify::low_bits;
      const std::uint64_t drawn = std::uint64_t{draw()} << 32U | draw();
      const verify::places_holding places = verify::places_of(
          word, bit < verify::low_bits ? drawn & verify::positions_holding(bit) : drawn, bit);
      std::vector<std::uint32_t> expected;
      for (std::uint32_t low = 0; low < 64; ++low) {
        const std::uint32_t buttons = word * 64 + low;
        if ((drawn >> low & 1U) != 0 && (buttons >> bit & 1U) != 0)
          expected.push_back(verify::without_bit(buttons, bit));
      }
      std::vector<std::uint32_t> found;
      for (std::uint32_t at = 0; at < 64; ++at) {
        if ((places.states >> at & 1U) != 0) found.push_back(places.first + at);
      }
      ASSERT_EQ(found, expected) << "button bit " << bit << ", word " << word;
      for (const std::uint32_t place : found)
        ASSERT_LT(place, verify::part_size / 2) << "button bit " << bit;
    }
  }
}

TEST(SharedMemoryTest, RoundsReadAsNotedTheEarlyInFourBitsTheLateInAByte) {
  verify::rounds_of_states rounds;
  std::mt19937 draw(3);
  std::vector<std::pair<state_number, std::uint8_t>> noted;
  struct noting {
    std::uint8_t round;
    std::uint32_t word;
    std::uint64_t states;  // a whole word's, else one state's at `word`
  };
  std::vector<noting> notes;
  // Whole words and single states, side by side in two parts, the one first reached in
  // round 0, the other in round 3; rounds within 14 of it and later.
  for (const std::uint32_t part : {2U, 9U}) {
    const std::size_t until = noted.size() + 2000;
    const std::uint32_t first_round = part == 2U ? 0 : 3;
    for (std::uint32_t word = part * verify::words_per_part; noted.size() < until; word += 37) {
      const std::uint64_t states = std::uint64_t{draw()} << 32U | draw();
      const auto round = static_cast<std::uint8_t>(first_round + draw() % 32);
      notes.push_back({round, word, states});
      for (std::uint32_t at = 0; at < 64; ++at) {
        if ((states >> at & 1U) != 0) noted.emplace_back(state_number{word * 64 + at}, round);
      }
      const state_number single{word * 64 + 64 + static_cast<std::uint32_t>(draw() % 64)};
      const auto later = static_cast<std::uint8_t>(255 - round * 4);
      notes.push_back({later, single.value, 0});
      noted.emplace_back(single, later);
    }
    const std::uint32_t last_word = (part + 1) * verify::words_per_part - 1;
    notes.push_back({static_cast<std::uint8_t>(first_round), last_word, 1});
    noted.emplace_back(state_number{last_word * 64}, first_round);
  }
  // As reaching notes them: round after round.
  std::stable_sort(notes.begin(), notes.end(),
                   [](const noting& a, const noting& b) { return a.round < b.round; });
  for (const noting& n : notes) {
    if (n.states == 0) {
      rounds.note(state_number{n.word}, n.round);
    } else {
      rounds.note_word(n.word, n.states, n.round);
    }
  }
  for (const auto& [t, round] : noted)
    ASSERT_EQ(rounds.of(t), round) << "state " << t.value;
  EXPECT_EQ(rounds.of(state_number{3 * verify::part_size}), 0) << "never noted";
  // Kept by words once reached, they read the same.
  verify::state_set reached;
  for (const auto& [t, round] : noted)
    reached.add(t);
  rounds.keep_by_words(reached, {2U, 9U});
  for (const auto& [t, round] : noted)
    ASSERT_EQ(rounds.of(t), round) << "state " << t.value << ", by words";
}

TEST(SharedMemoryTest, RoundsKeptByWordsKeepAByteAStateOnlyForWordsOfManyRounds) {
  struct word_case {
    std::uint64_t first_states;
    std::uint8_t first_round;
    std::uint64_t other_states;  // none, or in a round of their own
    std::uint8_t other_round;
    bool mixed;
  };
  const word_case cases[] = {
      {~std::uint64_t{0}, 3, 0, 0, false},
      {0x00F0F0F0F0F0F0F0ULL, 14, 0, 0, false},
      {0x5555555555555555ULL, 2, 0xAAAAAAAAAAAAAAAAULL, 6, true},
      {0xFFFF0000FFFF0000ULL, 40, 0, 0, false},
      {0x1ULL, 15, 0x8000000000000000ULL, 16, true},
      {0x10ULL, 255, 0, 0, false},
      {0xFFULL, 1, 0xFF00ULL, 255, true},
      {0x0000000F00000000ULL, 7, 0x00000000000F0000ULL, 7, false},
  };
  verify::rounds_of_states rounds;
  verify::state_set reached;
  const std::uint32_t first_word = 5 * verify::words_per_part;
  const auto note = [&](std::uint32_t word, std::uint64_t states, std::uint8_t round) {
    rounds.note_word(word, states, round);
    reached.words[word] |= states;
  };
  // Round after round, as reaching notes them.
  std::size_t mixed = 0;
  for (unsigned round = 0; round < 256; ++round) {
    std::uint32_t word = first_word;
    for (const word_case& c : cases) {
      if (c.first_round == round) note(word, c.first_states, c.first_round);
      if (c.other_states != 0 && c.other_round == round) note(word, c.other_states, c.other_round);
      mixed += c.mixed && round == 0 ? 1 : 0;
      word += 3;  // an empty word between
    }
  }
  // While reaching, a word's states of a round are told apart from the others, and from a
  // state reached but not noted yet, which no round holds.
  std::uint32_t word = first_word;
  for (const word_case& c : cases) {
    const std::uint64_t states = c.first_states | c.other_states | 1ULL << 62U;
    const std::uint64_t others = c.other_round == c.first_round ? c.other_states : 0;
    EXPECT_EQ(rounds.in_round(word, states, c.first_round), c.first_states | others) << word;
    EXPECT_EQ(rounds.in_round(word, 1ULL << 62U, 0), 0U);
    word += 3;
  }
  rounds.keep_by_words(reached, {5U});
  EXPECT_EQ(rounds.mixed_words.at(5).size(), mixed);
  word = first_word;
  for (const word_case& c : cases) {
    for (std::uint32_t at = 0; at < 64; ++at) {
      const state_number t{word * 64 + at};
      const bool other = (c.other_states >> at & 1U) != 0;
      if (other || (c.first_states >> at & 1U) != 0) {
        ASSERT_EQ(rounds.of(t), other ? c.other_round : c.first_round) << t.value;
      }
    }
    word += 3;
  }
}

TEST(SharedMemoryTest, APartsRoundsAreCountedFromItsFirstSoThatLateRoundsTakeNoBytes) {
  verify::rounds_of_states rounds;
  const std::uint32_t word = 11 * verify::words_per_part + 5;
  // A part first reached in round 20, its states within fourteen rounds of it.
  for (std::uint8_t round = 20; round < 34; ++round)
    rounds.note_word(word, std::uint64_t{1} << (round - 20U), round);
  for (std::uint32_t at = 0; at < 64; ++at)
    rounds.bytes[std::size_t{word} * 64 + at] = 0xEE;  // read, they would tell
  for (std::uint32_t at = 0; at < 14; ++at)
    EXPECT_EQ(rounds.of(state_number{word * 64 + at}), 20 + at);
  EXPECT_EQ(rounds.in_round(word, 0x3FFF, 25), 1U << 5U);
  EXPECT_EQ(rounds.in_round(word, 0x3FFF, 19), 0U) << "before the part was reached";
}

TEST(SharedMemoryTest, WaitFiguresReadAsWrittenNearTheirWordsFirstInFourBitsTheRestInAByte) {
  struct write_case {
    std::uint32_t first;  // a place starting 32 or 64 of them
    std::uint64_t places;
    std::uint8_t figure;
  };
  // Layer by layer, as the layers write them: each word's first layer, then later ones,
  // fourteen and fifteen layers and more after it, and a half word of 32 places.
  const write_case cases[] = {
      {0, 0x00000000000000F0ULL, 3},
      {64, 0x1ULL, 3},
      {0, 0x000000000000000FULL, 9},
      {0, 0x0000F00000000000ULL, 17},
      {0, 0x8000000000000000ULL, 18},
      {96, 0x00000000FFFF0000ULL, 20},
      {64, 0x2ULL, 40},
      {128, ~std::uint64_t{0}, 250},
      {0, 0x0F00000000000000ULL, 250},
  };
  verify::wait_figures figures(true);
  ASSERT_GT(figures.nibbles.count, 0U);
  ASSERT_GT(figures.firsts.count, 0U);
  ASSERT_GT(figures.bytes.count, 0U);
  const std::uint32_t part = 7;
  figures.clear_part(part);
  for (const write_case& c : cases)
    figures.write(part, c.first, c.places, c.figure);
  const std::size_t start = std::size_t{part} * verify::wait_figures::places_per_part;
  for (const write_case& c : cases) {
    for (unsigned at = 0; at < 64; ++at) {
      if ((c.places >> at & 1U) == 0) continue;
      ASSERT_EQ(figures.of(start + c.first + at), c.figure) << "place " << c.first + at;
    }
  }
  EXPECT_EQ(figures.of(start + 200), 0) << "a word never written";
  // The next button's figures start afresh: a word's first layer is its first again.
  figures.clear_part(part);
  figures.write(part, 0, 0x1ULL, 30);
  EXPECT_EQ(figures.of(start), 30);
  EXPECT_EQ(figures.of(start + 130), 0) << "written for the button before";
  figures.write(part, 0, 0x2ULL, 31);
  EXPECT_EQ(figures.of(start + 1), 31);
}

// The states of one part a walk visits, found one by one.
std::vector<std::uint32_t> expected_visits(const verify::state_set& set, std::uint32_t part,
                                           std::uint32_t b, bool pressed_from_set) {
  std::vector<std::uint32_t> visits;
  for (std::uint32_t buttons = 0; buttons < verify::part_size; ++buttons) {
    const state_number t = state_number::of(part, buttons);
    if (!set.test(t) || !t.holds(b)) continue;
    if (pressed_from_set && !set.test(t.without(b))) continue;
    visits.push_back(t.value);
  }
  return visits;
}

TEST(SharedMemoryTest, AWalkWithAButtonVisitsTheStatesThatHoldItAndCameFromTheSet) {
  verify::state_set set;
  const std::uint32_t part = 5;
  std::mt19937 draw(11);
  for (int n = 0; n < 60000; ++n)
    set.add(state_number::of(part, draw() % verify::part_size));
  set.add(state_number::of(part + 1, 4));  // a neighbour's state, never visited
  // Buttons within a word of 64 states and across words, the first and the last.
  for (const unsigned bit : {0U, 2U, 5U, 6U, 10U, 18U}) {
    const std::uint32_t b = 1U << bit;
    std::vector<std::uint32_t> holding;
    std::vector<std::uint32_t> pressed;
    verify::for_each_in_part_holding(set, part, b, [&](state_number t, bool from_the_set) {
      holding.push_back(t.value);
      if (from_the_set) pressed.push_back(t.value);
    });
    EXPECT_EQ(holding, expected_visits(set, part, b, false)) << "button bit " << bit;
    EXPECT_EQ(pressed, expected_visits(set, part, b, true))
        << "button bit " << bit << ", pressed from the set";
  }
}

}  // namespace
