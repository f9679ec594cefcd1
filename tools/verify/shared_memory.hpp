#pragma once

// Memory shared by the worker processes. Every array is numbered like the states, and
// mapped without reserving it: only the pages of the control parts the elevator reaches
// are ever touched.

#include <sys/mman.h>

#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <new>

#include "state.hpp"

namespace verify {

template <typename T>
struct shared_array {
  T* data = nullptr;
  std::size_t count = 0;
  explicit shared_array(std::size_t n) : count(n) {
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
  T& operator[](std::size_t index) { return data[index]; }
  const T& operator[](std::size_t index) const { return data[index]; }
  T& operator[](state_number t) { return data[t.value]; }
  const T& operator[](state_number t) const { return data[t.value]; }
};

// One element as the other workers may be writing it.
template <typename T>
T read_shared(const shared_array<T>& values, state_number t) {
  auto& value = const_cast<T&>(values[t]);  // NOLINT: read as it is written
  return std::atomic_ref<T>(value).load(std::memory_order_relaxed);
}
template <typename T>
void write_shared(shared_array<T>& values, state_number t, T value) {
  std::atomic_ref<T>(values[t]).store(value, std::memory_order_relaxed);
}

constexpr std::uint32_t words_per_part = part_size / 64;

// A set of states as bits.
struct state_set {
  shared_array<std::uint64_t> words{state_numbers / 64};
  [[nodiscard]] bool test(state_number t) const {
    auto& word = const_cast<std::uint64_t&>(words[t.value / 64]);  // NOLINT: read as written
    return ((std::atomic_ref<std::uint64_t>(word).load(std::memory_order_relaxed) >>
             (t.value % 64)) &
            1U) != 0;
  }
  // Adds the state; true when it was not there yet.
  bool add(state_number t) {
    const std::uint64_t bit = std::uint64_t{1} << (t.value % 64);
    return (std::atomic_ref<std::uint64_t>(words[t.value / 64])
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

}  // namespace verify
