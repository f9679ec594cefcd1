#pragma once

// A proof short of memory, as elevator-verify says it: of one proof, or of the files that
// many proven at once left unproven.

#include <cstddef>
#include <string>

#include "explorer.hpp"
#include "files_at_once.hpp"

namespace verify {

// "out of memory (with --jobs=2 it needs at most 60 MiB of memory and 76 MiB of address
// space)": what a proof on the jobs needs, as the tool says it when memory runs out.
std::string memory_shortage(const memory_figures& needed, int jobs);

// The files that a lack of memory left unproven, among many proven at once: a line each,
// and then, once, on standard error, what the whole needs.
struct memory_shortages {
  int files = 0;
  memory_figures most{0, 0};  // of one file
  // Why the file is not proven, "cannot be proven: out of memory (on its 1 job it needs
  // at most ...)", counted.
  std::string reason(const file_short_of_memory& short_of);
  // ", 2 cannot be proven for lack of memory" for the count line, or nothing.
  [[nodiscard]] std::string counted() const;
  // Says on standard error what the files at once need, when one ran short.
  void say(std::size_t count, int jobs) const;
};

}  // namespace verify
