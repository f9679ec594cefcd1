#pragma once

// Many rules files proven at once: each file in a worker process, as many processes as
// there are jobs, each taking the next file left, and the jobs shared among them. The
// program's modules keep their state in one place, so two proofs cannot share a process.
// A worker's proofs come back as bytes, by file, and what failed in a worker is thrown
// again here when the file it failed on is taken, after the files before it.

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "explorer.hpp"
#include "shared_memory.hpp"
#include "worker_pool.hpp"
#include "workers.hpp"

namespace verify {

// Fields of bytes one after the other, each as its length, a colon and the bytes.
inline void put_field(std::string& bytes, std::string_view field) {
  bytes.append(std::to_string(field.size())).append(":").append(field);
}
// The next field; empty when the bytes hold no more.
inline std::string_view take_field(std::string_view& bytes) {
  std::size_t length = 0;
  const std::size_t colon = bytes.find(':');
  if (colon == std::string_view::npos) {
    bytes = {};
    return {};
  }
  const auto [end, error] = std::from_chars(bytes.data(), bytes.data() + colon, length);
  if (error != std::errc{} || end != bytes.data() + colon || length > bytes.size() - colon - 1) {
    bytes = {};
    return {};
  }
  const std::string_view field = bytes.substr(colon + 1, length);
  bytes.remove_prefix(colon + 1 + length);
  return field;
}

// How a file's work ended in its worker: its bytes, or what failed.
constexpr char work_done = 'd';
constexpr char short_of_memory = 'm';
constexpr char exploration_stopped = 'x';

// A file whose proof ran out of memory: what its proof needs, on the jobs it had, with
// its own rules (a file's flags multiply the states).
struct file_short_of_memory {
  memory_figures needed;
  int jobs;
};

// The work of one file, as a worker hands it back. Short of memory, the figures are
// those of the file's rules, which the work put in force.
template <typename Work>
std::string work_of_file(Work& work, std::size_t index, int jobs, bool every_state) {
  try {
    return work_done + work(index, jobs);
  } catch (const std::bad_alloc&) {
    const memory_figures needed = memory_needed(jobs, every_state);
    std::string said(1, short_of_memory);
    put_field(said, std::to_string(needed.touched));
    put_field(said, std::to_string(needed.mapped));
    put_field(said, std::to_string(jobs));
    return said;
  } catch (const exploration_failure& failure) {
    return exploration_stopped + failure.what;
  }
}

// The bytes of a file's work; what failed in its worker is thrown, a lack of memory as
// file_short_of_memory.
inline std::string work_or_failure(const std::string& said) {
  if (said.empty()) throw worker_failure{};
  if (said[0] == short_of_memory) {
    std::string_view fields = std::string_view(said).substr(1);
    const auto number = [&] {
      const std::string_view digits = take_field(fields);
      std::uint64_t value = 0;
      std::from_chars(digits.data(), digits.data() + digits.size(), value);
      return value;
    };
    const std::uint64_t touched = number();
    const std::uint64_t mapped = number();
    throw file_short_of_memory{{touched, mapped}, static_cast<int>(number())};
  }
  if (said[0] == exploration_stopped) throw exploration_failure{said.substr(1)};
  return said.substr(1);
}

// How many files are worked on at once with the jobs, each with its share of them.
inline int files_at_a_time(std::size_t count, int jobs) {
  return static_cast<int>(
      std::min<std::size_t>(count, static_cast<std::size_t>(std::max(jobs, 1))));
}

// Runs work(index, jobs) for every file index below count, in worker processes when there
// are jobs for two or more, each with its share of the jobs; gives each file's reply, to
// be read with work_or_failure. every_state: the engine, for the memory a proof needs.
template <typename Work>
std::vector<std::string> files_at_once(std::size_t count, int jobs, bool every_state, Work work) {
  std::vector<std::string> said(count);
  const int at_once = files_at_a_time(count, jobs);
  const int jobs_each = std::max(jobs, 1) / std::max(at_once, 1);
  if (at_once <= 1) {
    for (std::size_t index = 0; index < count; ++index)
      said[index] = work_of_file(work, index, jobs, every_state);
    return said;
  }
  shared_array<std::uint64_t> taken(1);
  workers::pool pool;
  pool.start(at_once, [&](int /*worker*/) {
    std::string replies;
    for (std::uint64_t index =
             shared_ref<std::uint64_t>(taken[0]).fetch_add(1, std::memory_order_relaxed);
         index < count;
         index = shared_ref<std::uint64_t>(taken[0]).fetch_add(1, std::memory_order_relaxed)) {
      put_field(replies, std::to_string(index));
      put_field(replies, work_of_file(work, index, jobs_each, every_state));
    }
    return replies;
  });
  for (const std::string& replies : pool.run_round()) {
    std::string_view rest = replies;
    while (!rest.empty()) {
      const std::string_view index = take_field(rest);
      std::size_t at = count;
      std::from_chars(index.data(), index.data() + index.size(), at);
      const std::string_view bytes = take_field(rest);
      if (at < count) said[at] = bytes;
    }
  }
  return said;
}

}  // namespace verify
