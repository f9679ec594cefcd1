#pragma once

// An exhaustive explorer of the elevator's states, run on the program's elevator and
// cabin code with the controller it follows: its own rules or a rules file's. It runs the
// phases in turn: reach, rest, the waits (findings.hpp says what each finds).

#include <cstdint>

#include "findings.hpp"

namespace verify {

// Explores from the program's initial state: reach, rest, waits. Throws std::bad_alloc
// when memory runs out or a worker cannot be started, worker_failure when a worker does
// not finish, exploration_failure when the exploration cannot go on.
report explore(controller_step step, const options& how = {});

// About how much an exploration with the given jobs and engine needs at its peak: the
// memory it touches, and the address space it maps, which a limit on it (ulimit -v) counts.
struct memory_figures {
  std::uint64_t touched;
  std::uint64_t mapped;
};
memory_figures memory_needed(int jobs, bool every_state);

}  // namespace verify
