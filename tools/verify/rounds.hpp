#pragma once

// The round in which each state was reached: four bits a state while the rounds are
// fewer than sixteen, as they are for most rules, and a byte a state once a round beyond
// them comes.

#include <atomic>
#include <bit>
#include <cstdint>

#include "shared_memory.hpp"

namespace verify {

struct rounds_of_states {
  static constexpr int nibble_rounds = 16;
  shared_array<std::uint64_t> nibbles{state_numbers() / 16};  // sixteen states a word
  shared_array<std::uint8_t> bytes{state_numbers()};          // untouched until the rounds are many
  // Shared with the workers: which of them are in use. The first round that four bits
  // cannot hold is run with its notes held back, since it mostly reaches nothing new.
  enum : std::uint8_t { in_nibbles, held_back, in_bytes };
  shared_array<std::uint8_t> mode{1};

  [[nodiscard]] std::uint8_t of(state_number t) const {
    if (mode[0] == in_bytes) return bytes[t];
    return static_cast<std::uint8_t>(nibbles[t.value / 16] >> (t.value % 16 * 4) & 0xFU);
  }

  // Notes the round of a state just reached, where other workers may note the states
  // beside it meanwhile.
  void note(state_number t, std::uint8_t round) {
    if (mode[0] == held_back) return;
    if (mode[0] == in_bytes) {
      bytes[t] = round;
      return;
    }
    shared_ref<std::uint64_t>(nibbles[t.value / 16])
        .fetch_or(std::uint64_t{round} << (t.value % 16 * 4), std::memory_order_relaxed);
  }
  // The same for the states of a word of 64, as bits.
  void note_word(std::uint32_t word, std::uint64_t states, std::uint8_t round) {
    if (mode[0] == held_back) return;
    if (mode[0] == in_bytes) {
      for (std::uint64_t bits = states; bits != 0; bits &= bits - 1)
        bytes[std::size_t{word} * 64 + static_cast<unsigned>(std::countr_zero(bits))] = round;
      return;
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
          .fetch_or(spread * round, std::memory_order_relaxed);
    }
  }

  // Moves to a byte a state, copying the rounds of the parts reached before, once the
  // round held back has reached new states. The four bits may be released then.
  template <typename Reached>
  void widen(Reached reached) {
    const auto& four_bits = nibbles;  // read only: a part never written reads as zeros
    for (std::uint32_t part = 0; part < control_parts(); ++part) {
      if (!reached(part)) continue;
      for (std::uint32_t buttons = 0; buttons < part_size; ++buttons) {
        const state_number t = state_number::of(part, buttons);
        bytes[t] = static_cast<std::uint8_t>(four_bits[t.value / 16] >> (t.value % 16 * 4) & 0xFU);
      }
    }
    mode[0] = in_bytes;
  }
};

}  // namespace verify
