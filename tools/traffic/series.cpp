/*
 * Cuts a finished run into rows over time and writes them as a CSV or an SVG drawing. series_of
 * calls row_of for each window and then for each period of the demand, and every call scans all
 * passengers and trips, so rows may overlap and none depends on another. The CSV holds both kinds
 * of row, while the drawing takes the windows alone. Rows keep their times in cycles; the drawing
 * converts them when a cycle's length is given.
 */
#include "series.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "csv_text.hpp"
#include "decimal.hpp"
#include "drawing.hpp"
#include "xml_text.hpp"

namespace traffic {

using trace::one_decimal;

std::int64_t series_window(const figures_asked& asked) {
  return asked.cycle_seconds > 0 ? five_minutes(asked.cycle_seconds) : 100;
}

namespace {

// Both ends of the range belong to it, and each figure has its own test. With windows 1-100 and
// 101-200, a counted passenger from floor 0 who arrives in cycle 95 and boards in 104 adds an
// arrival, a wait and one in the queue to the first row, and a boarding to the second.
series_row row_of(const outcome& o, const figures_asked& asked, std::int64_t first,
                  std::int64_t last) {
  series_row r;
  r.first_cycle = first;
  r.last_cycle = last;
  const auto within = [&](std::int64_t cycle) { return cycle >= first && cycle <= last; };
  std::vector<std::int64_t> waits;
  for (const passenger& p : o.passengers) {
    // The queue is who stands there, counted or not: arrived, and not boarded by its end.
    if (p.from == 0 && p.arrival <= last && (p.boarded < 0 || p.boarded > last)) ++r.lobby_queue;
    if (!counted(p, asked)) continue;
    if (within(p.arrival)) ++r.arrivals;
    if (p.boarded >= 0 && within(p.boarded)) ++r.boardings;
    if (p.boarded >= 0 && within(p.arrival)) waits.push_back(waiting_time(p));
  }
  r.waiting = spread_of(waits);
  double cycles = 0;
  for (const round_trip& t : o.trips) {
    // A trip belongs to the row in which it departed, wherever it ends. Windows start after the
    // warm-up anyway; the second test matters for periods, whose cycles may lie within it.
    if (!within(t.departed) || t.departed <= asked.warm_up) continue;
    ++r.trips;
    // The run's last trip has no return, so it counts as begun but stays out of the mean.
    if (t.returned < 0) continue;
    ++r.complete;
    cycles += static_cast<double>(t.returned - t.departed);
  }
  if (r.complete > 0) r.round_trip = cycles / static_cast<double>(r.complete);
  return r;
}

}  // namespace

std::vector<series_row> series_of(const outcome& o, const figures_asked& asked) {
  std::vector<series_row> rows;
  const std::int64_t window = series_window(asked);
  std::size_t number = 0;
  // With a warm-up of 50, a window of 100 and a run of 320 cycles, the windows are 51-150, 151-250
  // and 251-320. A run no longer than its warm-up has none.
  for (std::int64_t first = asked.warm_up + 1; first <= o.cycles; first += window) {
    series_row r = row_of(o, asked, first, std::min(first + window - 1, o.cycles));
    r.number = ++number;
    rows.push_back(r);
  }
  number = 0;
  for (const period& p : asked.periods) {
    // A period keeps the bounds the demand gave it: unlike a window, it is not cut at the run's
    // end.
    series_row r = row_of(o, asked, p.first_cycle, p.first_cycle + p.cycles - 1);
    r.period = true;
    r.number = ++number;
    rows.push_back(r);
  }
  return rows;
}

std::string series_csv(const std::vector<series_row>& rows) {
  std::string out =
      "part,number,first_cycle,last_cycle,arrivals,boardings,waiting_mean_cycles,"
      "waiting_p95_cycles,lobby_queue,trips,complete_trips,round_trip_cycles\n";
  for (const series_row& r : rows) {
    // An empty spread has a mean of 0, which is no measured wait; the flag tells exact which of
    // the two it has.
    const bool waits = r.waiting.count > 0;
    out += std::string(r.period ? "period" : "window") + "," + std::to_string(r.number) + "," +
           std::to_string(r.first_cycle) + "," + std::to_string(r.last_cycle) + "," +
           std::to_string(r.arrivals) + "," + std::to_string(r.boardings) + "," +
           exact(r.waiting.mean, waits) + "," + exact(r.waiting.p95, waits) + "," +
           std::to_string(r.lobby_queue) + "," + std::to_string(r.trips) + "," +
           std::to_string(r.complete) + "," + exact(r.round_trip, r.complete > 0) + "\n";
  }
  return out;
}

namespace {

// An axis of 1, 2 or 5 times a power of ten a step, at most five steps to its top.
double step_to(double highest) {
  // A highest of 37 tries 1, 2 and 5 (tops of 5, 10 and 25), then 10, whose top of 50 reaches it.
  // Anything up to 5 keeps a step of 1.
  double step = 1;
  for (double power = 1; step * 5 < highest; power *= 10) {
    for (const double times : {1.0, 2.0, 5.0}) {
      step = times * power;
      if (step * 5 >= highest) break;
    }
  }
  return step;
}

}  // namespace

std::string series_svg(const std::vector<series_row>& rows, const figures_asked& asked,
                       const std::string& rules, const std::string& made) {
  constexpr double width = 800;
  constexpr double left = 60;
  constexpr double right = 30;
  const double seconds = asked.cycle_seconds;
  const std::string unit = seconds > 0 ? "seconds" : "cycles";
  std::vector<const series_row*> windows;
  for (const series_row& r : rows) {
    if (!r.period) windows.push_back(&r);
  }
  // The axis runs over moments, the ends of cycles: a window from cycle 51 begins at moment 50.
  // Without windows, 0 to 1 stands in to keep the scale defined.
  const std::int64_t first = windows.empty() ? 0 : windows.front()->first_cycle - 1;
  const std::int64_t last = windows.empty() ? 1 : windows.back()->last_cycle;
  const auto x = [&](std::int64_t cycle) {
    return left + (width - left - right) * static_cast<double>(cycle - first) /
                      static_cast<double>(std::max<std::int64_t>(last - first, 1));
  };
  const auto number = [](double v) { return one_decimal(v); };
  const auto in_unit = [&](double cycles) { return seconds > 0 ? cycles * seconds : cycles; };
  const std::string name = rules.empty() ? "the program's own rules" : rules;
  const std::string title = "Over time: " + asked.profile + ", " + name;
  std::string out = drawing_opening(520, title, left);
  const std::int64_t window = series_window(asked);
  out += "<text x=\"" + number(left) + "\" y=\"40\">" +
         xml_text::escaped(
             made +
             (asked.capacity > 0 ? ", a car of " + std::to_string(asked.capacity) : std::string{}) +
             (made.empty() ? "" : "; ") + "windows of " +
             (seconds > 0 ? std::string("5 minutes") : "100 cycles") + " (" +
             std::to_string(window) + " cycles)") +
         "</text>\n";
  // Two panels over the same time: the waiting mean of who arrived in each window, and the
  // queue at floor 0 as it ends.
  struct panel {
    double top;
    double bottom;
    std::string label;
    double highest;
  };
  double most_wait = 0;
  double most_queue = 0;
  for (const series_row* r : windows) {
    most_wait = std::max(most_wait, in_unit(r->waiting.mean));
    most_queue = std::max(most_queue, static_cast<double>(r->lobby_queue));
  }
  const std::array<panel, 2> panels = {
      panel{64, 270, "waiting mean, " + unit + ", of who arrived in the window", most_wait},
      panel{320, 470, "waiting at floor 0 as the window ends", most_queue}};
  for (std::size_t at = 0; at < panels.size(); ++at) {
    const panel& p = panels.at(at);
    const double step = step_to(std::max(p.highest, 1.0));
    // The top is rounded up to a whole step, so the last tick lies on it: 37 with a step of 10
    // gives 40.
    const double top_value = std::ceil(std::max(p.highest, 1.0) / step) * step;
    // SVG's y grows downwards, so 0 falls on p.bottom and top_value on p.top.
    const auto y = [&](double v) { return p.bottom - (p.bottom - p.top) * v / top_value; };
    out += "<text x=\"" + number(left) + "\" y=\"" + number(p.top - 6) + "\">" +
           xml_text::escaped(p.label) + "</text>\n";
    out += "<line x1=\"" + number(left) + "\" y1=\"" + number(p.bottom) + "\" x2=\"" +
           number(width - right) + "\" y2=\"" + number(p.bottom) + "\" stroke=\"black\"/>\n";
    out += "<line x1=\"" + number(left) + "\" y1=\"" + number(p.top) + "\" x2=\"" + number(left) +
           "\" y2=\"" + number(p.bottom) + "\" stroke=\"black\"/>\n";
    const auto ticks = std::llround(top_value / step);
    for (long long tick = 0; tick <= ticks; ++tick) {
      const double v = static_cast<double>(tick) * step;
      out += "<text x=\"" + number(left - 6) + "\" y=\"" + number(y(v) + 4) +
             "\" text-anchor=\"end\">" + std::to_string(std::llround(v)) + "</text>\n";
    }
    for (const series_row* r : windows) {
      const double value = at == 0 ? in_unit(r->waiting.mean) : static_cast<double>(r->lobby_queue);
      if (at == 0 && r->waiting.count == 0) continue;  // nobody of the window boarded
      // Each bar is drawn one unit in from both edges of its window, to part it from its
      // neighbours, and is at least one unit wide however many windows there are.
      out += "<rect x=\"" + number(x(r->first_cycle - 1) + 1) + "\" y=\"" + number(y(value)) +
             "\" width=\"" + number(std::max(x(r->last_cycle) - x(r->first_cycle - 1) - 2, 1.0)) +
             "\" height=\"" + number(p.bottom - y(value)) + "\" fill=\"" +
             (at == 0 ? "#4a7ab8" : "#c8702a") + "\"><title>cycles " +
             std::to_string(r->first_cycle) + "-" + std::to_string(r->last_cycle) + ": " +
             (at == 0 ? one_decimal(value) + " " + unit
                      : std::to_string(r->lobby_queue) + " waiting") +
             "</title></rect>\n";
    }
  }
  // The time across, from the start of the run, in minutes with a cycle's length, else in
  // cycles: a tick at each whole step within the windows.
  const double per_cycle = seconds > 0 ? seconds / 60 : 1;
  const double from = static_cast<double>(first) * per_cycle;
  const double to = static_cast<double>(last) * per_cycle;
  const double step = step_to(std::max(to - from, 1.0));
  // Ticks are multiples of the step within the span: for moments 50 to 320 the step is 100, and
  // ticks 1 to 3 mark 100, 200 and 300. The small addition below keeps the last tick when rounding
  // leaves the quotient just under a whole number.
  const auto first_tick = std::llround(std::ceil(from / step));
  const auto last_tick = std::llround(std::floor(to / step + 1e-9));
  for (long long tick = first_tick; tick <= last_tick; ++tick) {
    const double v = static_cast<double>(tick) * step;
    const double at = left + (width - left - right) * (v - from) / std::max(to - from, 1e-9);
    out += "<text x=\"" + number(at) + "\" y=\"488\" text-anchor=\"middle\">" +
           std::to_string(std::llround(v)) + "</text>\n";
  }
  out += "<text x=\"" + number((left + width - right) / 2) +
         "\" y=\"508\" text-anchor=\"middle\">" +
         (seconds > 0 ? "minutes" : std::string("cycles")) + " from the start of the run</text>\n";
  return out + "</svg>\n";
}

}  // namespace traffic
