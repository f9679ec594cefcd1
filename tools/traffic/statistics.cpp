#include "statistics.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "decimal.hpp"
#include "model/floor_package.hpp"
#include "model/snapshot.hpp"

namespace traffic {

using trace::one_decimal;

bounds read_bounds(const std::string& json) {
  bounds found;
  constexpr std::string_view button_key = "\"button\"";
  constexpr std::string_view wait_key = "\"worst_wait\"";
  // Each entry is read between its "button" and the next one, so that the reading is
  // linear in the text however its entries are made.
  for (std::size_t at = json.find(button_key); at != std::string::npos;) {
    const std::size_t next = json.find(button_key, at + 1);
    const std::string_view entry = std::string_view(json).substr(
        at, next == std::string::npos ? std::string::npos : next - at);
    at = next;
    const std::size_t colon = entry.find(':');
    const std::size_t open = colon == std::string_view::npos ? colon : entry.find('"', colon + 1);
    const std::size_t close = open == std::string_view::npos ? open : entry.find('"', open + 1);
    const std::size_t wait = close == std::string_view::npos ? close : entry.find(wait_key, close);
    if (wait == std::string_view::npos) continue;
    const std::size_t digits = entry.find_first_not_of(" :", wait + wait_key.size());
    if (digits == std::string_view::npos) continue;
    std::int64_t value = 0;
    const auto [end, error] =
        std::from_chars(entry.data() + digits, entry.data() + entry.size(), value);
    if (error == std::errc{}) found[std::string(entry.substr(open + 1, close - open - 1))] = value;
  }
  for (const texts::button_texts& kind : texts::buttons) {
    for (int floor = kind.first; floor <= kind.last; ++floor) {
      const std::string name = std::string(kind.name) + " " + std::to_string(floor);
      if (!found.contains(name))
        throw std::invalid_argument("no worst wait of the " + name + " button in it");
    }
  }
  return found;
}

namespace {

// Mean, median, 95th percentile (nearest rank) and maximum of some times in cycles.
struct spread {
  std::size_t count = 0;
  double mean = 0;
  double median = 0;
  std::int64_t p95 = 0;
  std::int64_t max = 0;
};

spread spread_of(std::vector<std::int64_t> times) {
  spread s;
  s.count = times.size();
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
  const std::size_t rank = (times.size() * 95 + 99) / 100;  // ceil(0.95 n), from 1
  s.p95 = times[rank - 1];
  s.max = times.back();
  return s;
}

// The moments of a passenger's times, as ends of cycles.
std::int64_t arrival_moment(const passenger& p) {
  return p.arrival - 1;
}
// When the doors begin to open for them, or at once when they stand open; doors that had
// begun to open before they came end no wait earlier than their arrival.
std::int64_t waiting_ends(const passenger& p) {
  return p.at_once ? arrival_moment(p) : std::max(p.opened_at_origin, arrival_moment(p));
}
std::int64_t waiting_time(const passenger& p) {
  return waiting_ends(p) - arrival_moment(p);
}

struct times {
  spread waiting;
  spread transit;
  spread destination;
  spread waiting_up;    // of the passengers going up
  spread waiting_down;  // and down
  std::size_t arrived = 0;
  std::size_t served = 0;
  std::size_t left_waiting = 0;   // when the run was cut: arrived, not boarded
  std::size_t left_riding = 0;    // boarded, not alighted
  std::vector<std::size_t> over;  // by threshold
};

bool counted(const passenger& p, const figures_asked& asked) {
  return p.arrival > asked.warm_up;
}

times times_of(const outcome& o, const figures_asked& asked) {
  std::vector<std::int64_t> waiting;
  std::vector<std::int64_t> up;
  std::vector<std::int64_t> down;
  std::vector<std::int64_t> transit;
  std::vector<std::int64_t> destination;
  times t;
  t.over.assign(asked.over.size(), 0);
  for (const passenger& p : o.passengers) {
    if (!counted(p, asked)) continue;
    ++t.arrived;
    if (p.boarded < 0) {
      ++t.left_waiting;
      continue;
    }
    const std::int64_t wait = waiting_time(p);
    waiting.push_back(wait);
    (p.to > p.from ? up : down).push_back(wait);
    for (std::size_t at = 0; at < asked.over.size(); ++at) {
      if (wait > asked.over[at]) ++t.over[at];
    }
    if (p.alighted < 0) {
      ++t.left_riding;
      continue;
    }
    ++t.served;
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
  return std::string(texts::of(q.kind).name) + " " + std::to_string(q.floor);
}

std::int64_t wait_of(const press& q) {
  return q.cleared - q.cycle + 1;
}

// A landing button's presses and the longest wait of those cleared.
struct landing {
  std::string name;
  std::int64_t presses = 0;
  std::int64_t longest = -1;  // none cleared
  std::int64_t bound = 0;
};

std::vector<landing> landings_of(const outcome& o, const bounds& b, const figures_asked& asked) {
  std::vector<landing> all;
  for (const texts::button_texts& kind : texts::buttons) {
    if (kind.kind == texts::button_kind::floor) continue;
    for (int floor = kind.first; floor <= kind.last; ++floor) {
      landing l{std::string(kind.name) + " " + std::to_string(floor)};
      const auto bound = b.find(l.name);
      l.bound = bound == b.end() ? -1 : bound->second;
      for (const press& q : o.presses) {
        if (q.kind != kind.kind || q.floor != floor || q.cycle <= asked.warm_up) continue;
        ++l.presses;
        if (q.cleared >= 0) l.longest = std::max(l.longest, wait_of(q));
      }
      all.push_back(l);
    }
  }
  return all;
}

std::vector<const press*> over_bounds(const outcome& o, const bounds& b,
                                      const figures_asked& asked) {
  std::vector<const press*> over;
  for (const press& q : o.presses) {
    if (q.cycle <= asked.warm_up) continue;
    const auto bound = b.find(name_of(q));
    if (q.cleared >= 0 && bound != b.end() && wait_of(q) > bound->second) over.push_back(&q);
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

std::string per_served(std::int64_t total, std::size_t served) {
  return served == 0 ? "none served"
                     : one_decimal(static_cast<double>(total) / static_cast<double>(served)) +
                           " per passenger served";
}

std::string share(std::size_t part, std::size_t whole) {
  return whole == 0 ? "0.0"
                    : one_decimal(100.0 * static_cast<double>(part) / static_cast<double>(whole));
}

std::string padded(const std::string& text, std::size_t width) {
  return std::string(width > text.size() ? width - text.size() : 0, ' ') + text;
}

// A number as it would be written: 1.5, 0.25, 2.
std::string shortest(double value) {
  std::array<char, 32> text{};
  std::snprintf(text.data(), text.size(), "%.6g", value);
  return text.data();
}

// Times as the table shows them: whole cycles, or seconds to a tenth.
struct unit {
  double seconds = 0;  // a cycle's; 0: cycles
  [[nodiscard]] std::string whole(std::int64_t cycles) const {
    return seconds > 0 ? one_decimal(static_cast<double>(cycles) * seconds)
                       : std::to_string(cycles);
  }
  [[nodiscard]] std::string tenth(double cycles) const {
    return one_decimal(seconds > 0 ? cycles * seconds : cycles);
  }
  [[nodiscard]] std::string name() const { return seconds > 0 ? "seconds" : "cycles"; }
};

std::string row(const std::string& label, const spread& s, const unit& u) {
  std::string out = label + std::string(22 - label.size(), ' ');
  if (s.count == 0) return out + padded("none", 7) + "\n";
  out += padded(u.tenth(s.mean), 7) + padded(u.tenth(s.median), 8) + padded(u.whole(s.p95), 6) +
         padded(u.whole(s.max), 6) + "\n";
  return out;
}

// The most passengers who alighted within any window of so many cycles.
std::size_t most_carried(const outcome& o, const figures_asked& asked, std::int64_t window) {
  std::vector<std::int64_t> alighted;
  for (const passenger& p : o.passengers) {
    if (counted(p, asked) && p.alighted >= 0) alighted.push_back(p.alighted);
  }
  std::sort(alighted.begin(), alighted.end());
  std::size_t most = 0;
  for (std::size_t from = 0, to = 0; to < alighted.size(); ++to) {
    while (alighted[to] - alighted[from] >= window)
      ++from;
    most = std::max(most, to - from + 1);
  }
  return most;
}

// The worst mean waiting and time to destination of the served passengers arriving
// within any window of so many cycles.
struct worst_window {
  double waiting = 0;
  double destination = 0;
};
std::int64_t to_destination(const passenger& p) {
  return p.opened_at_destination - arrival_moment(p);
}
worst_window worst_of(const outcome& o, const figures_asked& asked, std::int64_t window) {
  std::vector<const passenger*> served;
  for (const passenger& p : o.passengers) {
    if (counted(p, asked) && p.alighted >= 0) served.push_back(&p);
  }
  worst_window worst;
  double waiting = 0;
  double destination = 0;
  for (std::size_t from = 0, to = 0; to < served.size(); ++to) {
    waiting += static_cast<double>(waiting_time(*served[to]));
    destination += static_cast<double>(to_destination(*served[to]));
    while (served[to]->arrival - served[from]->arrival >= window) {
      waiting -= static_cast<double>(waiting_time(*served[from]));
      destination -= static_cast<double>(to_destination(*served[from]));
      ++from;
    }
    const auto count = static_cast<double>(to - from + 1);
    worst.waiting = std::max(worst.waiting, waiting / count);
    worst.destination = std::max(worst.destination, destination / count);
  }
  return worst;
}

// The waits of the passengers counted who boarded, by the floor they came from, and in
// bins of ten cycles.
struct waits_by {
  std::array<std::vector<std::int64_t>, snapshot::floors> floor;
  std::vector<std::size_t> bins;  // bins[k]: waits of 10k to 10k+9 cycles
};
constexpr std::int64_t bin_cycles = 10;

waits_by waits_of(const outcome& o, const figures_asked& asked) {
  waits_by w;
  for (const passenger& p : o.passengers) {
    if (!counted(p, asked) || p.boarded < 0) continue;
    const std::int64_t wait = waiting_time(p);
    w.floor.at(static_cast<std::size_t>(p.from)).push_back(wait);
    const auto bin = static_cast<std::size_t>(wait / bin_cycles);
    if (w.bins.size() <= bin) w.bins.resize(bin + 1, 0);
    ++w.bins[bin];
  }
  return w;
}

}  // namespace

run_figures figures_of(const outcome& o, const figures_asked& asked) {
  const times t = times_of(o, asked);
  return {.arrived = t.arrived,
          .served = t.served,
          .waiting_mean = t.waiting.mean,
          .waiting_p95 = t.waiting.p95,
          .waiting_max = t.waiting.max,
          .transit_mean = t.transit.mean,
          .destination_mean = t.destination.mean,
          .destination_p95 = t.destination.p95,
          .destination_max = t.destination.max};
}

round_trip_figures round_trip_of(const outcome& o, const figures_asked& asked) {
  round_trip_figures r;
  double cycles = 0;
  double resting = 0;
  double passengers = 0;
  double stops = 0;
  double highest = 0;
  for (const round_trip& t : o.trips) {
    if (t.returned < 0 || t.departed <= asked.warm_up) continue;
    ++r.trips;
    cycles += static_cast<double>(t.returned - t.departed);
    resting += static_cast<double>(t.resting);
    passengers += t.passengers;
    stops += t.stops;
    highest += t.highest;
  }
  if (r.trips == 0) return r;
  const auto n = static_cast<double>(r.trips);
  r.mean = cycles / n;
  r.busy = (cycles - resting) / n;
  r.passengers = passengers / n;
  r.stops = stops / n;
  r.highest = highest / n;
  constexpr double floors_above = floor_package::top_floor;
  r.predicted_stops = floors_above * (1 - std::pow(1 - 1 / floors_above, r.passengers));
  r.predicted_highest = floors_above;
  for (int i = 1; i < floor_package::top_floor; ++i)
    r.predicted_highest -= std::pow(i / floors_above, r.passengers);
  constexpr double floor_cycles = 1;
  constexpr double stop_cycles = 5;
  constexpr double boarding_cycles = 0;
  constexpr double turning_cycles = 2;
  r.predicted = 2 * r.predicted_highest * floor_cycles + (r.predicted_stops + 1) * stop_cycles +
                2 * r.passengers * boarding_cycles + turning_cycles;
  return r;
}

std::int64_t five_minutes(double cycle_seconds) {
  return std::max<std::int64_t>(1, std::llround(300.0 / cycle_seconds));
}

std::string table(const outcome& o, const bounds& b, const figures_asked& asked) {
  const unit u{asked.cycle_seconds};
  const times t = times_of(o, asked);
  std::string out = "profile: " + asked.profile + ", " + std::to_string(t.arrived) +
                    " passengers, " + std::to_string(o.cycles) + " cycles" +
                    (u.seconds > 0 ? " of " + shortest(u.seconds) + " s" : "") + "\n";
  if (asked.warm_up > 0) {
    out += "warm-up: the first " + std::to_string(asked.warm_up) +
           " cycles' arrivals and presses are not counted\n";
  }
  out +=
      "passengers served: " + std::to_string(t.served) + " of " + std::to_string(t.arrived) + "\n";
  if (t.left_waiting + t.left_riding > 0) {
    out += "not served: " + std::to_string(t.left_waiting) + " waiting, " +
           std::to_string(t.left_riding) + " riding\n";
  }
  out += "times in " + u.name() + std::string(u.seconds > 0 ? 9 : 10, ' ') +
         "mean  median  95th   max\n";
  out += row("waiting", t.waiting, u) + row("  going up", t.waiting_up, u) +
         row("  going down", t.waiting_down, u) + row("transit", t.transit, u) +
         row("time to destination", t.destination, u);
  for (std::size_t at = 0; at < asked.over.size(); ++at) {
    out += "waits over " + std::to_string(asked.over[at]) + " cycles" +
           (u.seconds > 0 ? " (" + u.whole(asked.over[at]) + " s)" : "") + ": " +
           share(t.over[at], t.waiting.count) + "%\n";
  }
  if (u.seconds > 0) {
    const std::int64_t window = five_minutes(u.seconds);
    const std::size_t carried = most_carried(o, asked, window);
    out += "handling capacity: " + std::to_string(carried) +
           " passengers carried in the busiest 5 minutes";
    if (asked.population > 0) {
      out += ", " +
             one_decimal(100.0 * static_cast<double>(carried) /
                         static_cast<double>(asked.population)) +
             "% of " + std::to_string(asked.population);
    }
    const worst_window worst = worst_of(o, asked, window);
    out += "\nworst 5 minutes of arrivals: waiting " + u.tenth(worst.waiting) +
           " s, time to destination " + u.tenth(worst.destination) + " s on the average\n";
  }
  const round_trip_figures trip = round_trip_of(o, asked);
  if (asked.profile == "up-peak" && trip.trips > 0) {
    out += "round trip: " + u.tenth(trip.mean) + " " + u.name() + ", " + u.tenth(trip.busy) +
           " busy (without the rest), over " + std::to_string(trip.trips) + " trips; interval " +
           u.tenth(trip.mean) + " (one car)\n";
    out += "a trip: " + one_decimal(trip.passengers) + " passengers, " + one_decimal(trip.stops) +
           " stops above floor 0, highest floor " + one_decimal(trip.highest) + "\n";
    out += "classical prediction for " + one_decimal(trip.passengers) + " passengers: round trip " +
           u.tenth(trip.predicted) + " = 2H + 5(S+1) + 2 with H " +
           one_decimal(trip.predicted_highest) + ", S " + one_decimal(trip.predicted_stops) + "\n";
  }
  out += "longest queue at a landing: " +
         (o.longest_queue == 0 ? std::string("nobody waited")
                               : std::to_string(o.longest_queue) + " at floor " +
                                     std::to_string(o.longest_queue_floor)) +
         "\n";
  const waits_by w = waits_of(o, asked);
  out += "waiting by floor      passengers    mean  95th   max\n";
  for (std::size_t floor = 0; floor < w.floor.size(); ++floor) {
    const spread s = spread_of(w.floor[floor]);
    if (s.count == 0) continue;
    out += "floor " + std::to_string(floor) + std::string(15, ' ') +
           padded(std::to_string(s.count), 11) + padded(u.tenth(s.mean), 8) +
           padded(u.whole(s.p95), 6) + padded(u.whole(s.max), 6) + "\n";
  }
  out += "waiting in cycles     passengers\n";
  std::size_t most = 1;
  for (const std::size_t count : w.bins)
    most = std::max(most, count);
  for (std::size_t bin = 0; bin < w.bins.size(); ++bin) {
    const std::string range = std::to_string(static_cast<std::int64_t>(bin) * bin_cycles) + "-" +
                              std::to_string(static_cast<std::int64_t>(bin + 1) * bin_cycles - 1);
    out += range + std::string(22 - range.size(), ' ') + padded(std::to_string(w.bins[bin]), 10) +
           (w.bins[bin] == 0 ? "" : " " + std::string((w.bins[bin] * 30 + most - 1) / most, '#')) +
           "\n";
  }
  out += std::string("landing button  presses  longest wait  proven bound") +
         (u.seconds > 0 ? "  (seconds)" : "") + "\n";
  for (const landing& l : landings_of(o, b, asked)) {
    out += l.name + std::string(16 - l.name.size(), ' ') + padded(std::to_string(l.presses), 7) +
           padded(l.longest < 0 ? "-" : u.whole(l.longest), 14) +
           padded(l.bound < 0 ? "-" : u.whole(l.bound), 14) + "\n";
  }
  const auto [presses, breaks] = breaks_of(o, asked);
  out += "presses that broke the restriction: " + std::to_string(breaks) + " of " +
         std::to_string(presses) + "\n";
  const auto over = over_bounds(o, b, asked);
  out += "waits over their bound:";
  for (const press* q : over) {
    out += "\n  " + name_of(*q) + " pressed in cycle " + std::to_string(q->cycle) + " waited " +
           std::to_string(wait_of(*q)) + " cycles, over its bound of " +
           std::to_string(b.at(name_of(*q)));
  }
  out += over.empty() ? " none\n" : "\n";
  out += "floors travelled: " + std::to_string(o.floors_travelled) + ", " +
         per_served(o.floors_travelled, t.served) + "\n";
  out += "door openings: " + std::to_string(o.door_openings) + ", " +
         per_served(o.door_openings, t.served) + "\n";
  return out;
}

namespace {

std::string number_or_null(std::int64_t value) {
  return value < 0 ? "null" : std::to_string(value);
}

std::string spread_json(const spread& s) {
  if (s.count == 0) return "null";
  return "{\"mean\": " + one_decimal(s.mean) + ", \"median\": " + one_decimal(s.median) +
         ", \"p95\": " + std::to_string(s.p95) + ", \"max\": " + std::to_string(s.max) + "}";
}

}  // namespace

std::string json(const outcome& o, const bounds& b, const figures_asked& asked) {
  const times t = times_of(o, asked);
  std::string out = "{\n  \"profile\": \"" + asked.profile +
                    "\",\n  \"cycles\": " + std::to_string(o.cycles) +
                    ",\n  \"arrived\": " + std::to_string(t.arrived) +
                    ",\n  \"served\": " + std::to_string(t.served) +
                    ",\n  \"left_waiting\": " + std::to_string(t.left_waiting) +
                    ",\n  \"left_riding\": " + std::to_string(t.left_riding) +
                    ",\n  \"warm_up\": " + std::to_string(asked.warm_up) + ",\n";
  // The times stay in cycles; with a cycle's length, the five-minute figures come too.
  if (asked.cycle_seconds > 0) {
    const std::int64_t window = five_minutes(asked.cycle_seconds);
    const std::size_t carried = most_carried(o, asked, window);
    const worst_window worst = worst_of(o, asked, window);
    out += "  \"cycle_seconds\": " + shortest(asked.cycle_seconds) +
           ",\n  \"five_minutes_cycles\": " + std::to_string(window) +
           ",\n  \"handling_capacity\": " + std::to_string(carried) +
           ",\n  \"population_percent\": " +
           (asked.population > 0 ? one_decimal(100.0 * static_cast<double>(carried) /
                                               static_cast<double>(asked.population))
                                 : std::string("null")) +
           ",\n  \"worst_five_minutes\": {\"waiting_mean\": " + one_decimal(worst.waiting) +
           ", \"to_destination_mean\": " + one_decimal(worst.destination) + "},\n";
  }
  out += "  \"waiting\": " + spread_json(t.waiting) +
         ",\n  \"transit\": " + spread_json(t.transit) +
         ",\n  \"to_destination\": " + spread_json(t.destination) +
         ",\n  \"waiting_going_up\": " + spread_json(t.waiting_up) +
         ",\n  \"waiting_going_down\": " + spread_json(t.waiting_down) + ",\n";
  const round_trip_figures trip = round_trip_of(o, asked);
  out += "  \"round_trip\": ";
  if (trip.trips == 0) {
    out += "null,\n";
  } else {
    out += "{\"trips\": " + std::to_string(trip.trips) + ", \"mean\": " + one_decimal(trip.mean) +
           ", \"busy\": " + one_decimal(trip.busy) + ", \"interval\": " + one_decimal(trip.mean) +
           ", \"passengers\": " + one_decimal(trip.passengers) +
           ", \"stops\": " + one_decimal(trip.stops) +
           ", \"highest\": " + one_decimal(trip.highest) +
           ", \"predicted\": {\"round_trip\": " + one_decimal(trip.predicted) +
           ", \"stops\": " + one_decimal(trip.predicted_stops) +
           ", \"highest\": " + one_decimal(trip.predicted_highest) + "}},\n";
  }
  // The first threshold as before, and all of them.
  out += "  \"over\": {\"threshold\": " + std::to_string(asked.over.front()) +
         ", \"percent\": " + share(t.over.front(), t.waiting.count) + "},\n  \"shares_over\": [";
  for (std::size_t at = 0; at < asked.over.size(); ++at) {
    out += std::string(at == 0 ? "" : ", ") + "{\"threshold\": " + std::to_string(asked.over[at]) +
           ", \"percent\": " + share(t.over[at], t.waiting.count) + "}";
  }
  out += "],\n  \"longest_queue\": " +
         (o.longest_queue == 0 ? std::string("null")
                               : "{\"floor\": " + std::to_string(o.longest_queue_floor) +
                                     ", \"passengers\": " + std::to_string(o.longest_queue) + "}") +
         ",\n";
  const waits_by w = waits_of(o, asked);
  out += "  \"waiting_by_floor\": [";
  for (std::size_t floor = 0; floor < w.floor.size(); ++floor) {
    out += std::string(floor == 0 ? "" : ", ") + "{\"floor\": " + std::to_string(floor) +
           ", \"passengers\": " + std::to_string(w.floor[floor].size()) +
           ", \"waiting\": " + spread_json(spread_of(w.floor[floor])) + "}";
  }
  out += "],\n  \"waiting_histogram\": [";
  for (std::size_t bin = 0; bin < w.bins.size(); ++bin) {
    out += std::string(bin == 0 ? "" : ", ") +
           "{\"from\": " + std::to_string(static_cast<std::int64_t>(bin) * bin_cycles) +
           ", \"to\": " + std::to_string(static_cast<std::int64_t>(bin + 1) * bin_cycles - 1) +
           ", \"passengers\": " + std::to_string(w.bins[bin]) + "}";
  }
  out += "],\n";
  out += "  \"landing_buttons\": [";
  bool first = true;
  for (const landing& l : landings_of(o, b, asked)) {
    out += std::string(first ? "" : ",") + "\n    {\"button\": \"" + l.name +
           "\", \"presses\": " + std::to_string(l.presses) +
           ", \"longest_wait\": " + number_or_null(l.longest) +
           ", \"proven_bound\": " + number_or_null(l.bound) + "}";
    first = false;
  }
  const auto [presses, breaks] = breaks_of(o, asked);
  out += "\n  ],\n  \"restriction_breaks\": " + std::to_string(breaks) +
         ",\n  \"presses\": " + std::to_string(presses) + ",\n  \"over_bound\": [";
  first = true;
  for (const press* q : over_bounds(o, b, asked)) {
    out += std::string(first ? "" : ",") + "\n    {\"button\": \"" + name_of(*q) +
           "\", \"pressed_in\": " + std::to_string(q->cycle) +
           ", \"wait\": " + std::to_string(wait_of(*q)) +
           ", \"bound\": " + std::to_string(b.at(name_of(*q))) + "}";
    first = false;
  }
  out += std::string(first ? "" : "\n  ") +
         "],\n  \"floors_travelled\": " + std::to_string(o.floors_travelled) +
         ",\n  \"door_openings\": " + std::to_string(o.door_openings) + ",\n  \"passengers\": [";
  first = true;
  for (const passenger& p : o.passengers) {
    out += std::string(first ? "" : ",") + "\n    {\"arrival\": " + std::to_string(p.arrival) +
           ", \"from\": " + std::to_string(p.from) + ", \"to\": " + std::to_string(p.to) +
           ", \"boarded\": " + number_or_null(p.boarded) +
           ", \"alighted\": " + number_or_null(p.alighted) +
           ", \"boarded_at_once\": " + (p.at_once ? "true" : "false") +
           ", \"doors_opening_at_origin\": " + number_or_null(p.opened_at_origin) +
           ", \"doors_opening_at_destination\": " + number_or_null(p.opened_at_destination) + "}";
    first = false;
  }
  out += std::string(first ? "" : "\n  ") + "]\n}\n";
  return out;
}

}  // namespace traffic
