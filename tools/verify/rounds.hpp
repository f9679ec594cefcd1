#pragma once

// The round in which each state was reached, in four bits a state: most rules reach every
// state within fifteen rounds, and the states of a later round keep theirs in a byte of
// their own, so that only the pages that hold them take memory for it.

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>

#include "shared_memory.hpp"

namespace verify {

struct rounds_of_states {
  // Four bits of 15 say that the round stands in the state's byte.
  static constexpr std::uint8_t in_its_byte = 15;
  shared_array<std::uint64_t> nibbles{state_numbers() / 16};  // sixteen states a word
  shared_array<std::uint8_t> bytes{state_numbers()};

  [[nodiscard]] std::uint8_t of(state_number t) const {
    const auto four = static_cast<std::uint8_t>(nibbles[t.value / 16] >> (t.value % 16 * 4) & 0xFU);
    return four == in_its_byte ? bytes[t] : four;
  }

  // Notes the round of a state just reached, where other workers may note the states
  // beside it meanwhile.
  void note(state_number t, std::uint8_t round) {
    if (round >= in_its_byte) bytes[t] = round;
    shared_ref<std::uint64_t>(nibbles[t.value / 16])
        .fetch_or(std::uint64_t{four_bits(round)} << (t.value % 16 * 4), std::memory_order_relaxed);
  }
  // The same for the states of a word of 64, as bits.
  void note_word(std::uint32_t word, std::uint64_t states, std::uint8_t round) {
    if (round >= in_its_byte) {
      for (std::uint64_t bits = states; bits != 0; bits &= bits - 1)
        bytes[std::size_t{word} * 64 + static_cast<unsigned>(std::countr_zero(bits))] = round;
    }
    // Sixteen states' bits at a time, spread to four bits each.
    for (unsigned sixteenth = 0; sixteenth < 4; ++sixteenth) {
      std::uint64_t spread = states >> (16 * sixteenth) & 0xFFFFU;
      if (spread == 0) continue;
      spread = (spread | spread << 24U) & 0x000000FF000000FFULL;
      spread = (spread | spread << 12U) & 0x000F000F000F000FULL;
      spread = (spread | spread << 6U) & 0x0303030303030303ULL;
      spread = (spread | spread << 3U) & 0x1111111111111111ULL;
      shared_ref<std::uint64_t>(nibbles[std::size_t{word} * 4 + sixteenth])
          .fetch_or(spread * four_bits(round), std::memory_order_relaxed);
    }
  }

  static constexpr std::uint8_t four_bits(std::uint8_t round) {
    return std::min(round, in_its_byte);
  }
};

}  // namespace verify
