#pragma once

// The worst waits of one button that the layers find, by the places of the states that
// hold it (see without_bit). The states of a word of 64 places nearly always find their
// waits within a few layers of each other: a word keeps the first layer it was written in,
// and each place the layers since, in four bits; a place written fifteen layers or more
// after its word keeps its figure in a byte of its own, so that only the pages that hold
// such places take memory for it.

#include <bit>
#include <cstdint>

#include "shared_memory.hpp"
#include "words.hpp"

namespace verify {

struct wait_figures {
  static constexpr std::size_t places_per_part = part_size / 2;
  static constexpr std::uint8_t in_its_byte = 15;
  shared_array<std::uint8_t> firsts;    // each word's first layer, plus one; zero, none yet
  shared_array<std::uint64_t> nibbles;  // sixteen places a word
  shared_array<std::uint8_t> bytes;

  explicit wait_figures(bool kept)
      : firsts(kept ? state_numbers() / 2 / 64 : 0),
        nibbles(kept ? state_numbers() / 2 / 16 : 0, in_pages),
        bytes(kept ? state_numbers() / 2 : 0, in_pages) {}

  // Forgets the figures of a part, for the next button.
  void clear_part(std::uint32_t part) {
    firsts.clear(std::size_t{part} * places_per_part / 64, places_per_part / 64);
    nibbles.clear(std::size_t{part} * places_per_part / 16, places_per_part / 16);
  }
  // Writes the figure of the places given as bits from `first`, a place of the part given
  // that starts 32 or 64 of them; their figures were not written yet, and those written
  // before in the word were of lower figures.
  void write(std::uint32_t part, std::uint32_t first, std::uint64_t places, std::uint8_t figure) {
    const std::size_t start = std::size_t{part} * places_per_part + first;
    std::uint8_t& word_first = firsts[start / 64];
    if (word_first == 0) word_first = static_cast<std::uint8_t>(figure + 1);
    const unsigned since = figure - (word_first - 1U);
    const std::uint64_t four = since < in_its_byte ? since : in_its_byte;
    for (unsigned sixteenth = 0; sixteenth < 4; ++sixteenth) {
      const std::uint64_t spread = spread_to_fours(places >> (16 * sixteenth) & 0xFFFFU);
      if (spread != 0) nibbles[start / 16 + sixteenth] |= spread * four;
    }
    if (four < in_its_byte) return;
    for (std::uint64_t bits = places; bits != 0; bits &= bits - 1)
      bytes[start + static_cast<unsigned>(std::countr_zero(bits))] = figure;
  }
  [[nodiscard]] std::uint8_t of(std::size_t place) const {
    const std::uint8_t word_first = firsts[place / 64];
    if (word_first == 0) return 0;
    const auto four = static_cast<unsigned>(nibbles[place / 16] >> (place % 16 * 4) & 0xFU);
    if (four == in_its_byte) return bytes[place];
    return static_cast<std::uint8_t>(word_first - 1U + four);
  }
};

}  // namespace verify
