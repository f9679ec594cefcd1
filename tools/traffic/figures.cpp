/*
 * Reduces the outcome of a run, its passengers, button presses and trips, to the figures that
 * reports give. The passenger figures share one time scale, set by arrival_moment and
 * waiting_ends, and one filter, counted, which drops those who arrived in the warm-up.
 * round_trip_of averages the finished trips, has traffic_of classify the passengers and adds the
 * matching prediction; carried, waiting_of_interval and handling_capacity then work on its result.
 * The outcome is only read, and each call goes through it afresh.
 */
#include "figures.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>

#include "model/texts.hpp"

namespace traffic {

// The list is taken by value because it is sorted here; callers need not sort it or fear for its
// order.
spread spread_of(std::vector<std::int64_t> times) {
  spread s;
  s.count = times.size();
  // The middle and the rank below need at least one time, so an empty list returns the defaults
  // with a count of 0.
  if (times.empty()) return s;
  std::sort(times.begin(), times.end());
  double total = 0;
  for (const std::int64_t t : times)
    total += static_cast<double>(t);
  s.mean = total / static_cast<double>(times.size());
  const std::size_t middle = times.size() / 2;
  s.median =
      times.size() % 2 == 1
          ? static_cast<double>(times[middle])
          : (static_cast<double>(times[middle - 1]) + static_cast<double>(times[middle])) / 2;
  // The whole-number division rounds up: 20 times give rank 19, 21 give 20, and a single time
  // gives rank 1, so the index below is never negative.
  const std::size_t rank = (times.size() * 95 + 99) / 100;  // ceil(0.95 n), from 1
  s.p95 = times[rank - 1];
  s.max = times.back();
  return s;
}

// The moments of a passenger's times, as ends of cycles.
std::int64_t arrival_moment(const passenger& p) {
  // Somebody arriving in cycle 5 starts to wait at the end of cycle 4, so doors recorded at 7 make
  // a wait of 3.
  return p.arrival - 1;
}
// When the doors begin to open for them, or at once when they stand open; doors that had
// begun to open before they came end no wait earlier than their arrival.
std::int64_t waiting_ends(const passenger& p) {
  // With doors recorded at 3 and an arrival in cycle 5, the wait ends at 4 and is 0, not -1. This
  // keeps waits from going negative, which the bins of waits_of rely on.
  return p.at_once ? arrival_moment(p) : std::max(p.opened_at_origin, arrival_moment(p));
}
std::int64_t waiting_time(const passenger& p) {
  return waiting_ends(p) - arrival_moment(p);
}

bool counted(const passenger& p, const figures_asked& asked) {
  // Cycle warm_up itself still belongs to the warm-up; the first counted one is warm_up + 1, where
  // windows_of starts too.
  return p.arrival > asked.warm_up;
}

times times_of(const outcome& o, const figures_asked& asked) {
  std::vector<std::int64_t> waiting;
  std::vector<std::int64_t> up;
  std::vector<std::int64_t> down;
  std::vector<std::int64_t> transit;
  std::vector<std::int64_t> destination;
  times t;
  // One counter for each limit asked, in the same order, so both lists share an index.
  t.over.assign(asked.over.size(), 0);
  for (const passenger& p : o.passengers) {
    if (!counted(p, asked)) continue;
    ++t.arrived;
    // A negative cycle marks something that had not happened when the run ended. Such passengers
    // count as arrived but have no wait, so the waiting mean covers only those who boarded.
    if (p.boarded < 0) {
      ++t.left_waiting;
      continue;
    }
    const std::int64_t wait = waiting_time(p);
    waiting.push_back(wait);
    (p.to > p.from ? up : down).push_back(wait);
    for (std::size_t at = 0; at < asked.over.size(); ++at) {
      // A wait equal to the limit is not over it.
      if (wait > asked.over[at]) ++t.over[at];
    }
    // The wait of somebody still riding is already recorded and stays in. So arrived is the sum of
    // left_waiting, left_riding and served, while the count of waits is left_riding plus served.
    if (p.alighted < 0) {
      ++t.left_riding;
      continue;
    }
    ++t.served;
    // Transit begins where the wait ends, so for each served passenger wait and transit add up to
    // the time to destination.
    transit.push_back(p.opened_at_destination - waiting_ends(p));
    destination.push_back(p.opened_at_destination - arrival_moment(p));
  }
  t.waiting = spread_of(waiting);
  t.waiting_up = spread_of(up);
  t.waiting_down = spread_of(down);
  t.transit = spread_of(transit);
  t.destination = spread_of(destination);
  return t;
}

std::string name_of(const press& q) {
  // over_bounds looks the bound up by this text, so it must have the same form as the name that
  // landings_of builds.
  return std::string(texts::of(q.kind).name) + " " + std::to_string(q.floor);
}

std::int64_t wait_of(const press& q) {
  // Both the cycle of the press and that of the clearing count: pressed and cleared in cycle 10 is
  // a wait of 1. The press must have been cleared, or the negative mark would enter the sum.
  return q.cleared - q.cycle + 1;
}

std::vector<landing> landings_of(const outcome& o, const bounds& b, const figures_asked& asked) {
  std::vector<landing> all;
  for (const texts::button_texts& kind : texts::buttons) {
    // The buttons of kind floor are not landings and are passed over.
    if (kind.kind == texts::button_kind::floor) continue;
    for (int floor = kind.first; floor <= kind.last; ++floor) {
      landing l{std::string(kind.name) + " " + std::to_string(floor)};
      const auto bound = b.find(l.name);
      // -1 tells that the bounds do not name this landing.
      l.bound = bound == b.end() ? -1 : bound->second;
      for (const press& q : o.presses) {
        if (q.kind != kind.kind || q.floor != floor || q.cycle <= asked.warm_up) continue;
        ++l.presses;
        // A press never cleared still counts as a press but has no wait to compare, so longest
        // covers the cleared ones.
        if (q.cleared >= 0) l.longest = std::max(l.longest, wait_of(q));
      }
      // Landings without a press are listed too, with a count of 0.
      all.push_back(l);
    }
  }
  return all;
}

std::vector<over_bound> over_bounds(const outcome& o, const bounds& b, const figures_asked& asked) {
  // The entries point into o.presses, so the outcome must outlive the result and its presses must
  // not be moved.
  std::vector<over_bound> over;
  for (const press& q : o.presses) {
    if (q.cycle <= asked.warm_up) continue;
    const auto bound = b.find(name_of(q));
    // The test for clearing comes first because wait_of needs it. A wait equal to the bound is
    // within it.
    if (q.cleared < 0 || bound == b.end() || !is_bound(bound->second) ||
        wait_of(q) <= bound->second)
      continue;
    // The presses are in the order they were made: the breaks from the press on.
    over_bound found{&q, nullptr};
    // The first break between press and clearing is kept, both cycles included; it can be the
    // press itself. Without one, broke stays null.
    for (const press& p : o.presses) {
      if (p.breaks_restriction && p.cycle >= q.cycle && p.cycle <= q.cleared) {
        found.broke = &p;
        break;
      }
    }
    over.push_back(found);
  }
  return over;
}

// The presses counted, and of them those that broke the restriction.
std::pair<std::int64_t, std::int64_t> breaks_of(const outcome& o, const figures_asked& asked) {
  std::int64_t presses = 0;
  std::int64_t breaks = 0;
  for (const press& q : o.presses) {
    if (q.cycle <= asked.warm_up) continue;
    ++presses;
    breaks += q.breaks_restriction ? 1 : 0;
  }
  return {presses, breaks};
}

std::int64_t to_destination(const passenger& p) {
  return p.opened_at_destination - arrival_moment(p);
}

// The windows of so many cycles that lie within the counted cycles, by their first cycle.
struct windows {
  std::int64_t first = 0;  // the first cycle of the first window
  std::int64_t last = -1;  // of the last; before first when the run is shorter than one
};
windows windows_of(const outcome& o, const figures_asked& asked, std::int64_t window) {
  // With a warm-up of 100, 1000 cycles and a window of 300, the first cycles run from 101 to 701,
  // and the last window covers 701 to 1000.
  return {asked.warm_up + 1, o.cycles - window + 1};
}

// The first cycles of the windows worth trying for times sorted: the first window, and
// each that takes a time in or has just let one go.
std::vector<std::int64_t> starts_of(const std::vector<std::int64_t>& sorted, const windows& w,
                                    std::int64_t window) {
  std::vector<std::int64_t> starts{w.first};
  for (const std::int64_t t : sorted) {
    // For a window of 10 and a time of 50 these are 41, the first window to reach it, and 51, the
    // first to have passed it.
    for (const std::int64_t start : {t - window + 1, t + 1}) {
      if (start > w.first && start <= w.last) starts.push_back(start);
    }
  }
  // The callers slide their indexes forward only, so the starts must be ascending; the repeats
  // would merely try a window twice.
  std::sort(starts.begin(), starts.end());
  starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
  return starts;
}

std::optional<window_figure> most_carried(const outcome& o, const figures_asked& asked,
                                          std::int64_t window) {
  const windows w = windows_of(o, asked, window);
  // No window fits into the run, which is a different answer from a window in which nobody
  // alighted.
  if (w.last < w.first) return std::nullopt;
  std::vector<std::int64_t> alighted;
  for (const passenger& p : o.passengers) {
    if (counted(p, asked) && p.alighted >= 0) alighted.push_back(p.alighted);
  }
  std::sort(alighted.begin(), alighted.end());
  // A window holds the alightings of its cycles; the count changes only where a window
  // takes one in or lets one go, so the windows that start there are all that is tried.
  window_figure most{0, w.first, w.first + window - 1};
  std::size_t from = 0;  // the first alighting in the window
  std::size_t to = 0;    // the first after it
  for (const std::int64_t start : starts_of(alighted, w, window)) {
    while (from < alighted.size() && alighted[from] < start)
      ++from;
    // When a window starts beyond alightings that were never taken in, from passes to; without
    // this the unsigned difference below would wrap round.
    to = std::max(to, from);
    while (to < alighted.size() && alighted[to] < start + window)
      ++to;
    const auto count = static_cast<double>(to - from);
    // Only a larger count replaces the best, so the earliest of equal windows is reported.
    if (count > most.value) most = {count, start, start + window - 1};
  }
  return most;
}

worst_window worst_of(const outcome& o, const figures_asked& asked, std::int64_t window) {
  worst_window worst;
  const windows w = windows_of(o, asked, window);
  if (w.last < w.first) return worst;
  // Only passengers who alighted take part, as to_destination needs the doors to have opened at
  // their floor.
  std::vector<const passenger*> served;
  for (const passenger& p : o.passengers) {
    if (counted(p, asked) && p.alighted >= 0) served.push_back(&p);
  }
  std::stable_sort(served.begin(), served.end(),
                   [](const passenger* a, const passenger* b) { return a->arrival < b->arrival; });
  // Runs parallel to served and shares its indexes, so both must keep the order just sorted.
  std::vector<std::int64_t> arrivals(served.size());
  std::transform(served.begin(), served.end(), arrivals.begin(),
                 [](const passenger* p) { return p->arrival; });
  // The sums of the passengers arrived in the window, who change only where a window takes
  // one in or lets one go.
  double waiting = 0;
  double destination = 0;
  std::size_t from = 0;
  std::size_t to = 0;
  for (const std::int64_t start : starts_of(arrivals, w, window)) {
    for (; from < served.size() && arrivals[from] < start; ++from) {
      // Passengers from to onwards were never added to the sums, so they must not be taken off.
      if (from >= to) continue;
      waiting -= static_cast<double>(waiting_time(*served[from]));
      destination -= static_cast<double>(to_destination(*served[from]));
    }
    to = std::max(to, from);
    for (; to < served.size() && arrivals[to] < start + window; ++to) {
      waiting += static_cast<double>(waiting_time(*served[to]));
      destination += static_cast<double>(to_destination(*served[to]));
    }
    // A window without arrivals has no mean.
    if (to == from) continue;
    const auto count = static_cast<double>(to - from);
    // The first window with a passenger is taken even at a mean of 0; after that only a larger
    // mean replaces it. The two worst windows are chosen apart and may differ.
    if (!worst.waiting || waiting / count > worst.waiting->value)
      worst.waiting = window_figure{waiting / count, start, start + window - 1};
    if (!worst.destination || destination / count > worst.destination->value)
      worst.destination = window_figure{destination / count, start, start + window - 1};
  }
  return worst;
}

waits_by waits_of(const outcome& o, const figures_asked& asked) {
  waits_by w;
  for (const passenger& p : o.passengers) {
    if (!counted(p, asked) || p.boarded < 0) continue;
    const std::int64_t wait = waiting_time(p);
    w.floor.at(static_cast<std::size_t>(p.from)).push_back(wait);
    const auto bin = static_cast<std::size_t>(wait / bin_cycles);
    // The list grows up to the bin of the longest wait so far, and bins skipped on the way hold 0.
    // A wait of exactly bin_cycles falls into the second bin.
    if (w.bins.size() <= bin) w.bins.resize(bin + 1, 0);
    ++w.bins[bin];
    if (p.alighted < 0) continue;
    w.transit_to.at(static_cast<std::size_t>(p.to))
        .push_back(p.opened_at_destination - waiting_ends(p));
    w.destination_to.at(static_cast<std::size_t>(p.to)).push_back(to_destination(p));
  }
  return w;
}

run_figures figures_of(const outcome& o, const figures_asked& asked) {
  const times t = times_of(o, asked);
  const round_trip_figures trip = round_trip_of(o, asked);
  // Designated initializers must stand in the order in which the struct declares its members, so a
  // new figure goes in at its declared place.
  return {.arrived = t.arrived,
          .boarded = t.waiting.count,
          .served = t.served,
          .waiting_mean = t.waiting.mean,
          .waiting_p95 = t.waiting.p95,
          .waiting_max = t.waiting.max,
          .transit_mean = t.transit.mean,
          .destination_mean = t.destination.mean,
          .destination_p95 = t.destination.p95,
          .destination_max = t.destination.max,
          .lobby_backlog = o.lobby_backlog,
          .lobby_midway = o.lobby_midway,
          .trips = trip.trips,
          .round_trip = trip.mean,
          .busy = trip.busy,
          .load = trip.passengers,
          .stops = trip.stops,
          .highest = trip.highest};
}

round_trip_figures round_trip_of(const outcome& o, const figures_asked& asked) {
  round_trip_figures r;
  double cycles = 0;
  double resting = 0;
  double passengers = 0;
  double returning = 0;
  double stops = 0;
  double highest = 0;
  for (const round_trip& t : o.trips) {
    // Trips still under way at the end have no length, and those that left during the warm-up are
    // dropped even when they returned after it.
    if (t.returned < 0 || t.departed <= asked.warm_up) continue;
    ++r.trips;
    cycles += static_cast<double>(t.returned - t.departed);
    resting += static_cast<double>(t.resting);
    passengers += t.passengers;
    r.most = std::max(r.most, t.passengers);
    returning += t.returning;
    r.most_returning = std::max(r.most_returning, t.returning);
    stops += t.stops;
    highest += t.highest;
  }
  // Nothing to average: the means stay at their defaults, so callers look at trips before they use
  // the rest.
  if (r.trips == 0) return r;
  const auto n = static_cast<double>(r.trips);
  r.mean = cycles / n;
  // Trips of 40 and 50 cycles with 10 of rest between them have a mean of 45 and are busy for 40.
  r.busy = (cycles - resting) / n;
  r.passengers = passengers / n;
  r.returning = returning / n;
  r.stops = stops / n;
  r.highest = highest / n;
  // The kind of traffic is read from the passengers who came, not from the profile asked for.
  r.traffic = traffic_of(o, asked);
  trip_prediction p;
  switch (r.traffic) {
    // The prediction is made for the mean load measured, so that it can stand beside the measured
    // trip.
    case trip_traffic::up_peak: p = up_peak_trip(r.passengers); break;
    case trip_traffic::down_peak: p = down_peak_trip(r.returning); break;
    case trip_traffic::two_way: p = two_way_trip(r.passengers, r.returning); break;
    // The measured means are kept; only the predicted figures stay unset.
    case trip_traffic::other: return r;
  }
  r.predicted_stops = p.stops;
  r.predicted_stops_up = p.stops_up;
  r.predicted_stops_down = p.stops_down;
  r.predicted_highest = p.highest;
  r.predicted = p.round_trip;
  return r;
}

trip_traffic traffic_of(const outcome& o, const figures_asked& asked) {
  bool up = false;
  bool down = false;
  for (const passenger& p : o.passengers) {
    if (!counted(p, asked)) continue;
    // A single counted passenger between two floors above 0 is enough to rule the formulas out for
    // the whole run.
    if (p.from != 0 && p.to != 0) return trip_traffic::other;
    (p.from == 0 ? up : down) = true;
  }
  if (up && down) return trip_traffic::two_way;
  if (up) return trip_traffic::up_peak;
  // Nobody counted gives other as well, which why_not_predicted words separately.
  return down ? trip_traffic::down_peak : trip_traffic::other;
}

std::string why_not_predicted(const outcome& o, const figures_asked& asked) {
  std::size_t all = 0;
  std::size_t between = 0;
  for (const passenger& p : o.passengers) {
    if (!counted(p, asked)) continue;
    ++all;
    between += p.from != 0 && p.to != 0 ? 1 : 0;
  }
  const std::string formulas =
      "the classical formulas are for up-peak, down-peak and two-way traffic, in which every "
      "passenger boards or alights at floor 0";
  if (all == 0) return formulas + "; nobody counted travelled";
  return formulas + "; " + std::to_string(between) + " of the " + std::to_string(all) +
         " passengers counted travelled between the floors above it";
}

double carried(const round_trip_figures& trip) {
  switch (trip.traffic) {
    case trip_traffic::up_peak: return trip.passengers;
    case trip_traffic::down_peak: return trip.returning;
    // In two-way traffic a trip serves both groups, so their means are added.
    case trip_traffic::two_way: return trip.passengers + trip.returning;
    case trip_traffic::other: break;
  }
  return 0;
}

waiting_from_interval waiting_of_interval(const round_trip_figures& trip, int capacity) {
  waiting_from_interval w;
  if (trip.traffic != trip_traffic::up_peak || trip.trips == 0) {
    w.why = "the relation is for up-peak traffic";
    return w;
  }
  // Without a capacity the share is 0, which gives the lowest factor, 0.4; 3.2 passengers in a car
  // of 8 make a share of 0.4.
  w.load_share = capacity > 0 ? trip.passengers / capacity : 0;
  w.factor = waiting_factor(w.load_share);
  if (w.factor == 0) {
    w.why = "a load over 80% of the car, where the relation does not hold";
    return w;
  }
  w.waiting = w.factor * trip.mean;
  return w;
}

left_behind_figures left_behind_of(const outcome& o, const figures_asked& asked) {
  left_behind_figures l;
  for (const passenger& p : o.passengers) {
    if (!counted(p, asked) || p.left_behind == 0) continue;
    ++l.passengers;
    // left_behind is a number of times for each passenger, so this total can exceed the number of
    // passengers.
    l.times += p.left_behind;
  }
  return l;
}

double handling_capacity(const round_trip_figures& trip, double cycle_seconds) {
  // A trip of 6.4 passengers, busy for 40.2 cycles of 1.5 s, gives 300 x 6.4 / 60.3, about 31.8.
  // The cycle length must be above 0.
  return trip.busy > 0 ? 300.0 * carried(trip) / (trip.busy * cycle_seconds) : 0;
}

std::int64_t five_minutes(double cycle_seconds) {
  // Cycles of 1.5 s give 200. The least is 1, since a cycle longer than 600 s would round to 0 and
  // make an empty window. The cycle length must be above 0.
  return std::max<std::int64_t>(1, std::llround(300.0 / cycle_seconds));
}

}  // namespace traffic
