#pragma once

// The round in which each state was reached. While reaching, in four bits a state: the
// rounds since the first that reached a state of its control part, plus one; zero while
// the state is not reached. A part's states nearly always come within fourteen rounds of
// its first; those of a later round keep theirs in a byte of their own, so that only the
// pages that hold them take memory for it. Once reached, in a byte a word of
// 64 states: the states of a word nearly always come in one round, and only the few words whose
// states do not keep a byte a state.

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <optional>
#include <vector>

#include "shared_memory.hpp"
#include "words.hpp"

namespace verify {

struct rounds_of_states {
  // Four bits of 15 say that the round stands in the state's byte.
  static constexpr std::uint8_t in_its_byte = 15;
  shared_array<std::uint64_t> nibbles{state_numbers() / 16, in_pages};  // sixteen states a word
  shared_array<std::uint8_t> bytes{state_numbers(), in_pages};
  // Each part's first round, plus one; zero while none of its states is reached.
  shared_array<std::uint16_t> part_firsts{control_parts()};
  // Once reached: each word's round, or mixed where its states stand among its part's
  // mixed words, in the order of the words (a round of 255 reads mixed and stands there
  // not).
  static constexpr std::uint8_t mixed = 255;
  struct mixed_word {
    std::uint32_t word = 0;
    std::array<std::uint8_t, 64> rounds{};
  };
  shared_array<std::uint8_t> of_words{state_numbers() / 64};
  std::vector<std::vector<mixed_word>> mixed_words =
      std::vector<std::vector<mixed_word>>(control_parts());
  bool by_words = false;

  [[nodiscard]] std::uint8_t of(state_number t) const {
    if (by_words) return of_word(t.value / 64, t.value % 64);
    const auto four = static_cast<unsigned>(nibbles[t.value / 16] >> (t.value % 16 * 4) & 0xFU);
    if (four == 0) return 0;
    if (four == in_its_byte) return bytes[t];
    return static_cast<std::uint8_t>(part_firsts[t.part()] - 1U + four - 1U);
  }

  // Notes the round of a state just reached, where other workers may note the states
  // beside it meanwhile.
  void note(state_number t, std::uint8_t round) {
    const std::uint64_t four = four_bits_noting(t.part(), round);
    if (four == in_its_byte) bytes[t] = round;
    shared_ref<std::uint64_t>(nibbles[t.value / 16])
        .fetch_or(four << (t.value % 16 * 4), std::memory_order_relaxed);
  }
  // The same for the states of a word of 64, as bits.
  void note_word(std::uint32_t word, std::uint64_t states, std::uint8_t round) {
    const std::uint64_t four = four_bits_noting(word / words_per_part, round);
    if (four == in_its_byte) {
      for (std::uint64_t bits = states; bits != 0; bits &= bits - 1)
        bytes[std::size_t{word} * 64 + static_cast<unsigned>(std::countr_zero(bits))] = round;
    }
    // Sixteen states' bits at a time, spread to four bits each.
    for (unsigned sixteenth = 0; sixteenth < 4; ++sixteenth) {
      const std::uint64_t spread = spread_to_fours(states >> (16 * sixteenth) & 0xFFFFU);
      if (spread == 0) continue;
      shared_ref<std::uint64_t>(nibbles[std::size_t{word} * 4 + sixteenth])
          .fetch_or(spread * four, std::memory_order_relaxed);
    }
  }

  // Of the states of a word given as bits, those noted in the round given, while reaching.
  [[nodiscard]] std::uint64_t in_round(std::uint32_t word, std::uint64_t states,
                                       std::uint8_t round) const {
    const std::uint32_t part = word / words_per_part;
    if (round + 1U < part_firsts[part]) return 0;  // the part was not reached then
    const std::uint64_t four = four_bits(part, round);
    std::uint64_t in = 0;
    for (unsigned sixteenth = 0; sixteenth < 4; ++sixteenth) {
      const std::uint64_t spread = spread_to_fours(states >> (16 * sixteenth) & 0xFFFFU);
      if (spread == 0) continue;
      // Four bits of zero where a state's four bits read the round.
      std::uint64_t apart = nibbles[std::size_t{word} * 4 + sixteenth] ^ spread * four;
      apart |= apart >> 1U;
      apart |= apart >> 2U;
      in |= gather_fours(spread & ~apart) << (16 * sixteenth);
    }
    if (four < in_its_byte) return in;
    // A late round's states share their four bits with every later round's.
    for (std::uint64_t bits = in; bits != 0; bits &= bits - 1) {
      const auto at = static_cast<unsigned>(std::countr_zero(bits));
      if (bytes[std::size_t{word} * 64 + at] != round) in &= ~(std::uint64_t{1} << at);
    }
    return in;
  }

  // Once every state is reached: keeps the rounds of the states in the set, of the parts
  // given, a word at a time, and lets the four bits and the bytes go, a part at a time.
  void keep_by_words(const state_set& reached, const std::vector<std::uint32_t>& parts) {
    for (const std::uint32_t part : parts) {
      const std::uint32_t first_word = part * words_per_part;
      std::size_t mixed_count = 0;
      for (std::uint32_t word = first_word; word < first_word + words_per_part; ++word) {
        const std::uint64_t states = reached.words[word];
        if (states == 0) continue;
        const std::optional<std::uint8_t> round = round_of_word(word, states);
        of_words[word] = round.value_or(mixed);
        if (!round) ++mixed_count;
      }
      // The words of many rounds, taken in a room of their own size.
      std::vector<mixed_word>& kept = mixed_words[part];
      kept.reserve(mixed_count);
      for (std::uint32_t word = first_word; kept.size() < mixed_count; ++word) {
        if (of_words[word] != mixed || round_of_word(word, reached.words[word])) continue;
        mixed_word& one = kept.emplace_back(mixed_word{.word = word});
        for (std::uint64_t bits = reached.words[word]; bits != 0; bits &= bits - 1) {
          const auto at = static_cast<unsigned>(std::countr_zero(bits));
          one.rounds.at(at) = of({word * 64 + at});
        }
      }
      nibbles.release_part(std::size_t{first_word} * 4, std::size_t{words_per_part} * 4);
      bytes.release_part(std::size_t{first_word} * 64, part_size);
    }
    nibbles.release();
    bytes.release();
    by_words = true;
  }

  // The four bits of a round of a part reached by then.
  [[nodiscard]] std::uint64_t four_bits(std::uint32_t part, std::uint8_t round) const {
    return std::min<std::uint64_t>(round + 2U - part_firsts[part], in_its_byte);
  }

 private:
  // The same where a state of the part is noted in the round: the part's first where none
  // was before. The workers that reach a part first reach it in the same round.
  std::uint64_t four_bits_noting(std::uint32_t part, std::uint8_t round) {
    const shared_ref<std::uint16_t> first(part_firsts[part]);
    if (first.load(std::memory_order_relaxed) == 0)
      first.store(static_cast<std::uint16_t>(round + 1U), std::memory_order_relaxed);
    return four_bits(part, round);
  }
  // Whether the four bits of every state of the word given read the round, an early one.
  [[nodiscard]] bool all_in_round(std::uint32_t word, std::uint64_t states,
                                  std::uint8_t round) const {
    for (unsigned sixteenth = 0; sixteenth < 4; ++sixteenth) {
      const std::uint64_t spread = spread_to_fours(states >> (16 * sixteenth) & 0xFFFFU);
      const std::uint64_t fours = nibbles[std::size_t{word} * 4 + sixteenth];
      if (((fours ^ spread * four_bits(word / words_per_part, round)) & spread * 0xFU) != 0)
        return false;
    }
    return true;
  }
  // The round of every state of the word given as bits, none where they differ.
  [[nodiscard]] std::optional<std::uint8_t> round_of_word(std::uint32_t word,
                                                          std::uint64_t states) const {
    const std::uint8_t first = of({word * 64 + static_cast<unsigned>(std::countr_zero(states))});
    if (four_bits(word / words_per_part, first) < in_its_byte) {
      if (all_in_round(word, states, first)) return first;
      return std::nullopt;
    }
    for (std::uint64_t bits = states; bits != 0; bits &= bits - 1) {
      if (of({word * 64 + static_cast<unsigned>(std::countr_zero(bits))}) != first)
        return std::nullopt;
    }
    return first;
  }
  [[nodiscard]] std::uint8_t of_word(std::uint32_t word, std::uint32_t at) const {
    const std::uint8_t round = of_words[word];
    if (round != mixed) return round;
    const std::vector<mixed_word>& kept = mixed_words[word / words_per_part];
    const auto found =
        std::lower_bound(kept.begin(), kept.end(), word,
                         [](const mixed_word& one, std::uint32_t w) { return one.word < w; });
    if (found == kept.end() || found->word != word) return mixed;
    return found->rounds.at(at);
  }
};

}  // namespace verify
