#pragma once

// A run's figures over time: for each window of five minutes (of 100 cycles when a
// cycle's length is not given) from the end of the warm-up, and for each period of a
// day's demand, who arrived and boarded, how long those who arrived waited, the queue at
// floor 0 at its end and the round trips begun in it; as a CSV and as a drawing.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "figures.hpp"
#include "passengers.hpp"

namespace traffic {

struct series_row {
  bool period = false;     // a period of the demand; else a window
  std::size_t number = 0;  // from 1, of the windows or of the periods
  std::int64_t first_cycle = 0;
  std::int64_t last_cycle = 0;  // the run's last for the last window, which may be short
  std::size_t arrivals = 0;     // counted passengers who arrived in its cycles
  std::size_t boardings = 0;    // and who boarded at the end of one of them
  spread waiting;               // of those who arrived in it and boarded
  std::size_t lobby_queue = 0;  // waiting at floor 0 at the end of its last cycle
  std::size_t trips = 0;        // round trips from floor 0 begun in it
  std::size_t complete = 0;     // of them those made in full
  double round_trip = 0;        // their mean, cycles
};

// The cycles of a window: five minutes with a cycle's length, else 100.
std::int64_t series_window(const figures_asked& asked);

std::vector<series_row> series_of(const outcome& o, const figures_asked& asked);

// A row a window, then a row a period; times in cycles.
std::string series_csv(const std::vector<series_row>& rows);

// The windows' waiting mean and queue at floor 0, drawn over the run's time; `made` says
// what made the run.
std::string series_svg(const std::vector<series_row>& rows, const figures_asked& asked,
                       const std::string& rules, const std::string& made);

}  // namespace traffic
