/*
 * Words a lack of memory, for a single proof or for many files proven at once. reason is to be
 * called once for each file that ran short, and before counted and say, because it keeps the count
 * and the peaks they read. With no such file, counted gives an empty string and say is silent.
 */
#include "memory_shortage.hpp"

#include <algorithm>
#include <cstdint>

#include "cli.hpp"

namespace verify {

std::string memory_shortage(const memory_figures& needed, int jobs) {
  return "out of memory (with --jobs=" + std::to_string(jobs) + " it needs at most " +
         std::to_string(needed.touched >> 20U) + " MiB of memory and " +
         std::to_string(needed.mapped >> 20U) + " MiB of address space)";
}

std::string memory_shortages::reason(const file_short_of_memory& short_of) {
  ++files;
  // Each peak is kept by itself, so the two may come from different files.
  most.touched = std::max(most.touched, short_of.needed.touched);
  most.mapped = std::max(most.mapped, short_of.needed.mapped);
  return "cannot be proven: out of memory (on its " + std::to_string(short_of.jobs) +
         (short_of.jobs == 1 ? " job" : " jobs") + " it needs at most " +
         std::to_string(short_of.needed.touched >> 20U) + " MiB of memory and " +
         std::to_string(short_of.needed.mapped >> 20U) + " MiB of address space)";
}

std::string memory_shortages::counted() const {
  return files == 0 ? "" : ", " + std::to_string(files) + " cannot be proven for lack of memory";
}

void memory_shortages::say(std::size_t count, int jobs) const {
  if (files == 0) return;
  // The files at once each take a file's share of the jobs, and its memory.
  const auto at_once = static_cast<std::uint64_t>(files_at_a_time(count, jobs));
  // With peaks of 60 and 76 MiB and two files at a time, this asks for 120 and 152 MiB.
  cli::complain(memory_shortage({most.touched * at_once, most.mapped * at_once}, jobs));
}

}  // namespace verify
