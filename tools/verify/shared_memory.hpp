#pragma once

// Memory shared by the worker processes. Every array is numbered like the states, and
// mapped without reserving it: only the pages of the control parts the elevator reaches
// are ever touched.

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "state.hpp"

namespace verify {

// What an array whose parts are never read through a pointer may be kept in, in the
// browser: pages of 64 KiB. A page let go is taken again whole by the next array's, in a
// heap that never shrinks.
constexpr std::size_t in_pages = std::size_t{1} << 16;

// An array numbered like the states kept a control part at a time, each part allocated
// when it is first written, so that only the parts the elevator reaches take memory; a
// part not written yet reads as zeros. An array of a smaller share of each part's states
// (half of them, or words of them) is kept so too, and a smaller array is allocated
// whole. Asked to, it keeps its parts in pages of that many bytes. The browser's proof
// runs in one process and cannot map memory without reserving it: it keeps its arrays so.
template <typename T>
struct paged_array {
  T* data = nullptr;  // a smaller array
  std::size_t count = 0;
  explicit paged_array(std::size_t n, std::size_t page_bytes = 0) : count(n) {
    const std::size_t per_part = n / control_parts();
    if (n % control_parts() == 0 && std::has_single_bit(per_part) && per_part >= part_size / 64 &&
        per_part <= longest_part) {
      shift = static_cast<unsigned>(std::countr_zero(per_part));
      if (page_bytes != 0)
        shift = std::min(shift, static_cast<unsigned>(std::countr_zero(page_bytes / sizeof(T))));
      parts.resize(n >> shift);
      return;
    }
    whole.resize(n);
    data = whole.data();
  }
  void release() {
    parts = {};
    whole = {};
    data = nullptr;
  }
  // Lets the parts that lie within the elements given go, early.
  void release_part(std::size_t first, std::size_t elements) {
    if (parts.empty()) return;
    for (std::size_t part = first >> shift; part < (first + elements) >> shift; ++part)
      parts[part] = {};
  }
  // Zeroes the elements given, and takes their room where it was not taken yet.
  void clear(std::size_t first, std::size_t elements) {
    if (parts.empty()) {
      std::fill_n(data + first, elements, T{});
      return;
    }
    const std::size_t page = std::size_t{1} << shift;
    for (std::size_t at = first; at < first + elements; at += page - at % page)
      std::fill_n(&(*this)[at], std::min(page - at % page, first + elements - at), T{});
  }
  T& operator[](std::size_t index) {
    if (parts.empty()) return data[index];
    std::vector<T>& part = parts[index >> shift];
    if (part.empty()) part.resize(std::size_t{1} << shift);
    return part[index & ((std::size_t{1} << shift) - 1)];
  }
  const T& operator[](std::size_t index) const {
    if (parts.empty()) return data[index];
    const std::vector<T>& part = parts[index >> shift];
    return (part.empty() ? unwritten() : part)[index & ((std::size_t{1} << shift) - 1)];
  }
  T& operator[](state_number t) { return (*this)[std::size_t{t.value}]; }
  const T& operator[](state_number t) const { return (*this)[std::size_t{t.value}]; }

  // A part is at most a part's states, or its states in words of 64 bits: a set of them,
  // or four bits a state.
  static constexpr std::size_t longest_part = sizeof(T) == 8 ? part_size / 16 : part_size;
  // What every part reads as until it is written: zeros, shared by every array.
  static const std::vector<T>& unwritten() {
    static const std::vector<T> zeros(longest_part);
    return zeros;
  }
  unsigned shift = 0;                 // a part's or a page's length, as a power of two
  std::vector<std::vector<T>> parts;  // empty when the array is allocated whole
  std::vector<T> whole;
};

#if defined(__EMSCRIPTEN__)
template <typename T>
using shared_array = paged_array<T>;
#else
template <typename T>
struct shared_array {
  T* data = nullptr;
  std::size_t count = 0;
  explicit shared_array(std::size_t n, std::size_t /*page_bytes*/ = 0) : count(n) {
    if (n == 0) return;
    void* memory = ::mmap(nullptr, n * sizeof(T), PROT_READ | PROT_WRITE,
                          MAP_SHARED | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (memory == MAP_FAILED) throw std::bad_alloc();
    data = static_cast<T*>(memory);
  }
  shared_array(const shared_array&) = delete;
  shared_array& operator=(const shared_array&) = delete;
  ~shared_array() { release(); }
  void release() {
    if (data != nullptr) ::munmap(data, count * sizeof(T));
    data = nullptr;
  }
  void clear(std::size_t first, std::size_t elements) { std::fill_n(data + first, elements, T{}); }
  // The mapping is handed back whole, by release().
  void release_part(std::size_t /*first*/, std::size_t /*count*/) {}
  T& operator[](std::size_t index) { return data[index]; }
  const T& operator[](std::size_t index) const { return data[index]; }
  T& operator[](state_number t) { return data[t.value]; }
  const T& operator[](state_number t) const { return data[t.value]; }
};

#endif

#if defined(__EMSCRIPTEN__)
// In the browser's one thread an element is read and written as it stands.
template <typename T>
struct shared_ref {
  T& value;
  explicit shared_ref(T& v) : value(v) {}
  [[nodiscard]] T load(std::memory_order /*order*/) const { return value; }
  void store(T v, std::memory_order /*order*/) const { value = v; }
  T fetch_or(T bits, std::memory_order /*order*/) const {
    const T before = value;
    value = static_cast<T>(before | bits);
    return before;
  }
};
#else
template <typename T>
using shared_ref = std::atomic_ref<T>;
#endif

// One element as the other workers may be writing it.
template <typename T>
T read_shared(const shared_array<T>& values, state_number t) {
  auto& value = const_cast<T&>(values[t]);  // NOLINT: read as it is written
  return shared_ref<T>(value).load(std::memory_order_relaxed);
}
template <typename T>
void write_shared(shared_array<T>& values, state_number t, T value) {
  shared_ref<T>(values[t]).store(value, std::memory_order_relaxed);
}

constexpr std::uint32_t words_per_part = part_size / 64;

// A set of states as bits.
struct state_set {
  shared_array<std::uint64_t> words{state_numbers() / 64};
  [[nodiscard]] bool test(state_number t) const {
    auto& word = const_cast<std::uint64_t&>(words[t.value / 64]);  // NOLINT: read as written
    return ((shared_ref<std::uint64_t>(word).load(std::memory_order_relaxed) >> (t.value % 64)) &
            1U) != 0;
  }
  // Adds the state; true when it was not there yet.
  bool add(state_number t) {
    const std::uint64_t bit = std::uint64_t{1} << (t.value % 64);
    return (shared_ref<std::uint64_t>(words[t.value / 64])
                .fetch_or(bit, std::memory_order_relaxed) &
            bit) == 0;
  }
};

// Calls visit(t) for every state of the part in the set.
template <typename Visit>
void for_each_in_part(const state_set& set, std::uint32_t part, Visit visit) {
  const std::uint32_t first_word = part * words_per_part;
  for (std::uint32_t w = first_word; w < first_word + words_per_part; ++w) {
    for (std::uint64_t bits = set.words[w]; bits != 0; bits &= bits - 1)
      visit(state_number{w * 64 + static_cast<std::uint32_t>(std::countr_zero(bits))});
  }
}

// Where the states that hold the button b stand among the words of a part: a button of
// the low six bits is a mask within each word, a higher one picks the words.
struct holding_words {
  unsigned bit;
  std::uint64_t within = ~std::uint64_t{0};
  std::uint32_t across = 0;

  explicit holding_words(std::uint32_t b) : bit(static_cast<unsigned>(std::countr_zero(b))) {
    if (bit < 6) {
      within = 0;
      for (unsigned at = 0; at < 64; ++at)
        within |= ((at & b) != 0 ? std::uint64_t{1} : 0U) << at;
    } else {
      across = 1U << (bit - 6);
    }
  }
  [[nodiscard]] bool picks(std::uint32_t w) const { return (w & across) == across; }
  // The states of word w of the part that hold b, and of them those whose state without b
  // is in the set too (b was pressed in them).
  [[nodiscard]] std::uint64_t holding(const state_set& set, std::uint32_t first_word,
                                      std::uint32_t w) const {
    return set.words[first_word + w] & within;
  }
  [[nodiscard]] std::uint64_t pressed(const state_set& set, std::uint32_t first_word,
                                      std::uint32_t w) const {
    return holding(set, first_word, w) & (bit < 6 ? set.words[first_word + w] << (1U << bit)
                                                  : set.words[first_word + (w ^ across)]);
  }
  // The same of a part's words of the set, side by side.
  [[nodiscard]] std::uint64_t pressed_in(const std::uint64_t* words, std::uint32_t w) const {
    return words[w] & within & (bit < 6 ? words[w] << (1U << bit) : words[w ^ across]);
  }
};

// Calls visit(t, pressed) for every state t of the part in the set that holds the button
// b, with pressed true when the state without b is in the set too (b was pressed in t).
template <typename Visit>
void for_each_in_part_holding(const state_set& set, std::uint32_t part, std::uint32_t b,
                              Visit visit) {
  const std::uint32_t first_word = part * words_per_part;
  const holding_words where(b);
  for (std::uint32_t w = 0; w < words_per_part; ++w) {
    if (!where.picks(w)) continue;
    const std::uint64_t pressed = where.pressed(set, first_word, w);
    for (std::uint64_t bits = where.holding(set, first_word, w); bits != 0; bits &= bits - 1) {
      const auto at = static_cast<unsigned>(std::countr_zero(bits));
      visit(state_number{(first_word + w) * 64 + at}, (pressed >> at & 1U) != 0);
    }
  }
}

}  // namespace verify
