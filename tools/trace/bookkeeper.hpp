#pragma once

// The requests of a run as it is read, from press to clearing: at most one per button is
// pending. Their waits, whether the elevator came to rest, and what a drawing keeps go
// into the run being read.

#include <array>
#include <cstddef>
#include <cstdint>

#include "model/snapshot.hpp"
#include "run.hpp"

namespace trace {

class bookkeeper {
 public:
  bookkeeper(run& r, const reading& what) : r_(r), what_(what) {}

  void begin_cycle(std::int64_t cycle, const snapshot::state& latest) {
    if (what_.keep_drawing && cycle == what_.from) r_.drawing.floor_before = latest.floor;
  }

  void press(button_kind button, int floor, std::int64_t cycle) {
    const std::size_t index = button_index(button, floor);
    current_[index] = {button, floor, cycle, -1};
    pending_[index] = true;
    sequence_[index] = next_sequence_++;
  }

  // The requests that the cycle's controller step cleared: pending, and no longer
  // pressed at its end; and whether the elevator rests, and what a drawing keeps.
  void end_cycle(std::int64_t cycle, const snapshot::state& after);

  // The requests still pending become the run's, and the drawing's too; it returns how
  // many the drawing was given, to take back when the run goes on.
  std::size_t finish();

 private:
  static std::size_t button_index(button_kind button, int floor) {
    return static_cast<std::size_t>(button) * static_cast<std::size_t>(floors) +
           static_cast<std::size_t>(floor);
  }

  run& r_;
  const reading& what_;
  static constexpr std::size_t buttons = 3 * static_cast<std::size_t>(floors);
  std::array<request, buttons> current_{};
  std::array<bool, buttons> pending_{};
  std::array<std::int64_t, buttons> sequence_{};
  std::int64_t next_sequence_ = 0;
};

}  // namespace trace
