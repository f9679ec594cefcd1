// The curves as tables and as CSV, one controller's and two compared.

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "csv_text.hpp"
#include "curves.hpp"
#include "curves_figures.hpp"
#include "decimal.hpp"

namespace traffic {

using trace::one_decimal;

namespace {

// The runs of the rate, and of them those in which nobody boarded or nobody was served.
struct rate_runs {
  std::size_t runs = 0;
  std::size_t nobody_boarded = 0;
  std::size_t nobody_served = 0;
};
rate_runs runs_of_rate(const std::vector<curve_run>& runs, std::size_t rate) {
  rate_runs counted;
  for (const curve_run& r : runs) {
    if (r.rate != rate) continue;
    ++counted.runs;
    counted.nobody_boarded += r.figures.boarded == 0 ? 1 : 0;
    counted.nobody_served += r.figures.served == 0 ? 1 : 0;
  }
  return counted;
}

std::string cell(const estimate& e, std::size_t width) {
  const std::string text = estimate_text(e);
  // "±" is two bytes and one column.
  const std::size_t columns = text.size() - (text.find("\u00b1") == std::string::npos ? 0 : 1);
  return text + std::string(width > columns ? width - columns : 1, ' ');
}

std::string padded_right(const std::string& text, std::size_t width) {
  return text + std::string(width > text.size() ? width - text.size() : 1, ' ');
}

// The round trips of each rate: the round trip (one car's interval), its load P, stops S
// and highest floor H, and the handling capacity 100 P / RTT (the round trip without its
// rest), in passengers per 100 cycles as the rates are, over the runs that made a trip.
std::string trips_table(const curve_plan& plan, const std::vector<curve_run>& runs) {
  constexpr auto heads = std::to_array<std::string_view>(
      {"rate", "round trip", "busy", "load P", "stops S", "highest H", "capacity"});
  constexpr std::array<std::size_t, heads.size()> widths = {7, 16, 16, 15, 15, 15, 15};
  const double unit = unit_of(plan);
  const bool seconds = plan.asked.cycle_seconds > 0;
  std::string out =
      "round trips from floor 0 in " + unit_name(plan) +
      ": interval of one car, load P, stops S, highest floor H, and the handling capacity " +
      (seconds ? "300 P / busy round trip in passengers per 5 minutes\n"
               : "100 P / busy round trip in passengers per 100 cycles\n");
  std::string head;
  for (std::size_t at = 0; at < heads.size(); ++at)
    head += padded_right(std::string(heads[at]), widths[at]);
  while (!head.empty() && head.back() == ' ')
    head.pop_back();
  out += head + "\n";
  for (std::size_t rate = 0; rate < plan.rates.size(); ++rate) {
    std::array<std::vector<double>, heads.size() - 1> v;  // the columns after the rate
    for (const curve_run& r : runs) {
      const run_figures& f = r.figures;
      if (r.rate != rate || f.trips == 0) continue;
      v[0].push_back(f.round_trip * unit);
      v[1].push_back(f.busy * unit);
      v[2].push_back(f.load);
      v[3].push_back(f.stops);
      v[4].push_back(f.highest);
      if (f.busy > 0) v[5].push_back((seconds ? 300 : 100) * f.load / (f.busy * unit));
    }
    std::string row = padded_right(plan.rate_texts[rate], widths[0]);
    for (std::size_t at = 0; at < v.size(); ++at)
      row += cell(estimate_of(v[at]), widths[at + 1]);
    while (!row.empty() && row.back() == ' ')
      row.pop_back();
    out += row + "\n";
  }
  return out;
}

// Where the queue at floor 0 stops staying steady: a rate whose queue grows with the run,
// from half the arrivals to the last by more than the car holds, on the average over the
// seeds and beyond the 95% interval of that growth. A steady queue, however long, is not
// saturation: the car carries what arrives.
std::string saturation(const curve_plan& plan, const std::vector<curve_run>& runs) {
  std::string steady;
  std::string grows;
  double grown = 0;
  double highest = -1;
  const auto car = static_cast<double>(plan.asked.capacity);
  for (std::size_t rate = 0; rate < plan.rates.size(); ++rate) {
    std::vector<double> growth;
    for (const curve_run& r : runs) {
      if (r.rate == rate)
        growth.push_back(static_cast<double>(r.figures.lobby_backlog - r.figures.lobby_midway));
    }
    const estimate e = estimate_of(growth);
    if (e.mean <= car || e.mean - e.half_width <= 0) {
      if (plan.rates[rate] > highest) {
        highest = plan.rates[rate];
        steady = plan.rate_texts[rate];
      }
    } else if (grows.empty()) {
      grows = plan.rate_texts[rate];
      grown = e.mean;
    }
  }
  const std::string by_more = "by more than the car's " + std::to_string(plan.asked.capacity) +
                              " from half the arrivals to the last, on the average";
  if (steady.empty())
    return "saturation: at every rate the queue at floor 0 grows with the run, " + by_more + "\n";
  return "saturation: the queue at floor 0 stays steady up to rate " + steady +
         (grows.empty()
              ? ", at every rate given"
              : "; at rate " + grows + " it grows with the run, by " + trace::one_decimal(grown) +
                    " from half the arrivals to the last, on the average") +
         "\n";
}

// "; rates in percent of the population of 400 in 5 minutes", when they are given so.
std::string rates_said(const curve_plan& plan) {
  return plan.rates_as_shares ? "; rates in percent of the population of " +
                                    std::to_string(plan.asked.population) + " in 5 minutes"
                              : std::string{};
}

}  // namespace

// ", a car of 4, the rules of mine.rules": what changes every figure, in a heading.
std::string car_and_rules(const curve_plan& plan, const std::string& rules) {
  return (plan.asked.capacity > 0 ? ", a car of " + std::to_string(plan.asked.capacity) : "") +
         (rules.empty() ? "" : ", the rules of " + rules);
}

std::string curves_table(const curve_plan& plan, const std::vector<curve_run>& runs) {
  const std::string& profile = plan.asked.profile;
  std::string out = "profile: " + profile + ", " +
                    (plan.passengers > 0 ? std::to_string(plan.passengers) + " passengers"
                                         : std::to_string(plan.cycles) + " cycles") +
                    " a run, " + std::to_string(plan.seeds) + " seeds a rate (" +
                    std::to_string(plan.first_seed) + " to " +
                    std::to_string(plan.first_seed + static_cast<std::uint64_t>(plan.seeds) - 1) +
                    ")" + car_and_rules(plan, plan.rules) +
                    "; the mean over the seeds and its 95% interval, times in " + unit_name(plan) +
                    rates_said(plan) + "\n";
  constexpr auto heads = std::to_array<std::string_view>(
      {"rate", "served", "waiting mean", "waiting 95th", "waiting max", "transit mean",
       "to destination mean", "to destination 95th", "to destination max"});
  constexpr std::array<std::size_t, heads.size()> widths = {7, 16, 15, 15, 15, 15, 21, 21, 19};
  std::string head;
  for (std::size_t at = 0; at < heads.size(); ++at)
    head += padded_right(std::string(heads[at]), widths[at]);
  while (!head.empty() && head.back() == ' ')
    head.pop_back();
  out += head + "\n";
  for (std::size_t rate = 0; rate < plan.rates.size(); ++rate) {
    const rate_figures f = of_rate(runs, rate, unit_of(plan));
    std::string row = padded_right(plan.rate_texts[rate], widths[0]) + cell(f.served, widths[1]) +
                      cell(f.waiting_mean, widths[2]) + cell(f.waiting_p95, widths[3]) +
                      cell(f.waiting_max, widths[4]) + cell(f.transit_mean, widths[5]) +
                      cell(f.destination_mean, widths[6]) + cell(f.destination_p95, widths[7]) +
                      cell(f.destination_max, widths[8]);
    while (!row.empty() && row.back() == ' ')
      row.pop_back();
    out += row + "\n";
  }
  // Up-peak traffic, every passenger boarding at floor 0, has round trips to show.
  if (plan.kind == profile::up_peak || (plan.kind == profile::lunch && plan.split.in == 100))
    out += trips_table(plan, runs);
  if (plan.asked.capacity > 0) out += saturation(plan, runs);
  for (std::size_t rate = 0; rate < plan.rates.size(); ++rate) {
    const rate_runs r = runs_of_rate(runs, rate);
    if (r.nobody_boarded + r.nobody_served == 0) continue;
    out += "rate " + plan.rate_texts[rate] + ": nobody boarded in " +
           std::to_string(r.nobody_boarded) + " of " + std::to_string(r.runs) +
           " runs and nobody was served in " + std::to_string(r.nobody_served) +
           ": they are left out of the waiting and the travel figures\n";
  }
  return out;
}

std::string curves_csv(const curve_plan& plan, const std::vector<curve_run>& runs) {
  // What made each run, then its figures, each with its unit where it has one.
  std::string out =
      "rules,profile,rate_per_100_cycles,seed,passengers,cycles,warm_up_cycles,capacity,"
      "cycle_seconds,"
      "arrived,boarded,"
      "served,waiting_mean_cycles,waiting_p95_cycles,waiting_max_cycles,transit_mean_cycles,"
      "destination_mean_cycles,destination_p95_cycles,destination_max_cycles,lobby_backlog,"
      "trips,round_trip_cycles,busy_round_trip_cycles,load,stops,highest_floor,"
      "rate_percent_of_population,population\n";
  // The controller followed: its rules file, or nothing for the program's own rules.
  const std::string made = csv_field(plan.rules) + "," + plan.asked.profile + ",";
  for (const curve_run& r : runs) {
    const run_figures& f = r.figures;
    const bool waits = f.boarded > 0;
    const bool travel = f.served > 0;
    const bool trips = f.trips > 0;
    // A rate given as a share is written in both units.
    const std::string rate =
        plan.rates_as_shares ? exact(plan.rates[r.rate], true) : plan.rate_texts[r.rate];
    const std::string& given = plan.rate_texts[r.rate];
    const std::string shares = plan.rates_as_shares ? given.substr(0, given.size() - 1) + "," +
                                                          std::to_string(plan.asked.population)
                                                    : ",";
    out += made + rate + "," + std::to_string(r.seed) + "," +
           (plan.passengers > 0 ? std::to_string(plan.passengers) : "") + "," +
           (plan.cycles > 0 ? std::to_string(plan.cycles) : "") + "," +
           std::to_string(plan.asked.warm_up) + "," +
           (plan.asked.capacity > 0 ? std::to_string(plan.asked.capacity) : "") + "," +
           (plan.asked.cycle_seconds > 0 ? exact(plan.asked.cycle_seconds, true) : "") + "," +
           std::to_string(f.arrived) + "," + std::to_string(f.boarded) + "," +
           std::to_string(f.served) + "," + exact(f.waiting_mean, waits) + "," +
           exact(f.waiting_p95, waits) + "," + exact(f.waiting_max, waits) + "," +
           exact(f.transit_mean, travel) + "," + exact(f.destination_mean, travel) + "," +
           exact(f.destination_p95, travel) + "," + exact(f.destination_max, travel) + "," +
           std::to_string(f.lobby_backlog) + "," + std::to_string(f.trips) + "," +
           exact(f.round_trip, trips) + "," + exact(f.busy, trips) + "," + exact(f.load, trips) +
           "," + exact(f.stops, trips) + "," + exact(f.highest, trips) + ",";
    out += shares + "\n";
  }
  return out;
}

std::string comparison_table(const curve_plan& plan, const compared& first,
                             const compared& second) {
  // Which runs have the figure: every run has its count of served, only those in which
  // somebody boarded have waits, and only those in which somebody was served travel.
  enum class known { always, waits, travel };
  struct figure {
    const char* name;
    known when;
    double (*of)(const run_figures&);
  };
  const std::array<figure, 8> figures = {{
      {"served", known::always, [](const run_figures& f) { return static_cast<double>(f.served); }},
      {"waiting mean", known::waits, [](const run_figures& f) { return f.waiting_mean; }},
      {"waiting 95th", known::waits,
       [](const run_figures& f) { return static_cast<double>(f.waiting_p95); }},
      {"waiting max", known::waits,
       [](const run_figures& f) { return static_cast<double>(f.waiting_max); }},
      {"transit mean", known::travel, [](const run_figures& f) { return f.transit_mean; }},
      {"to destination mean", known::travel,
       [](const run_figures& f) { return f.destination_mean; }},
      {"to destination 95th", known::travel,
       [](const run_figures& f) { return static_cast<double>(f.destination_p95); }},
      {"to destination max", known::travel,
       [](const run_figures& f) { return static_cast<double>(f.destination_max); }},
  }};
  const auto has = [](known when, const run_figures& f) {
    return when == known::always || (when == known::waits ? f.boarded > 0 : f.served > 0);
  };
  const std::size_t label = 22;
  // Wide enough for the names and for what is said of the bounds.
  const std::size_t column =
      std::max<std::size_t>({18, first.name.size() + 2, second.name.size() + 2,
                             bound_text(first.proven_bound, first.unproven).size() + 2,
                             bound_text(second.proven_bound, second.unproven).size() + 2});
  std::string out = "profile: " + plan.asked.profile + ", rate " + plan.rate_texts.front() + ", " +
                    (plan.passengers > 0 ? std::to_string(plan.passengers) + " passengers"
                                         : std::to_string(plan.cycles) + " cycles") +
                    " a run, " + std::to_string(plan.seeds) + " seeds (" +
                    std::to_string(plan.first_seed) + " to " +
                    std::to_string(plan.first_seed + static_cast<std::uint64_t>(plan.seeds) - 1) +
                    ")" + car_and_rules(plan, "") +
                    ", the same passengers through both; the mean over the seeds and its 95% "
                    "interval, times in cycles\n";
  std::string head = padded_right("figure", label) + padded_right(first.name, column) +
                     padded_right(second.name, column) + "difference";
  out += head + "\n";
  for (const figure& f : figures) {
    std::vector<double> a;
    std::vector<double> b;
    std::vector<double> difference;
    for (std::size_t at = 0; at < first.runs.size() && at < second.runs.size(); ++at) {
      const run_figures& x = first.runs[at].figures;
      const run_figures& y = second.runs[at].figures;
      if (has(f.when, x)) a.push_back(f.of(x));
      if (has(f.when, y)) b.push_back(f.of(y));
      // The pairs are of the same passengers: a difference only where both have the figure.
      if (has(f.when, x) && has(f.when, y)) difference.push_back(f.of(y) - f.of(x));
    }
    std::string row = padded_right(f.name, label) + cell(estimate_of(a), column) +
                      cell(estimate_of(b), column) + cell(estimate_of(difference), column);
    while (!row.empty() && row.back() == ' ')
      row.pop_back();
    out += row + "\n";
  }
  const bool both_bounded = is_bound(first.proven_bound) && is_bound(second.proven_bound);
  out += padded_right("proven worst wait", label) +
         padded_right(bound_text(first.proven_bound, first.unproven), column) +
         padded_right(bound_text(second.proven_bound, second.unproven), column) +
         (both_bounded ? std::to_string(second.proven_bound - first.proven_bound) : "-") + "\n";
  return out;
}

namespace {

// The runs of one rate, as the runs of a plan of that rate alone.
compared of_one_rate(const compared& c, std::size_t rate) {
  compared one = c;
  one.runs.clear();
  for (curve_run r : c.runs) {
    if (r.rate != rate) continue;
    r.rate = 0;
    one.runs.push_back(r);
  }
  return one;
}

}  // namespace

std::string comparison_tables(const curve_plan& plan, const compared& first,
                              const compared& second) {
  std::string out;
  for (std::size_t rate = 0; rate < plan.rates.size(); ++rate) {
    curve_plan one = plan;
    one.rates = {plan.rates[rate]};
    one.rate_texts = {plan.rate_texts[rate]};
    if (rate > 0) out += "\n";
    out += comparison_table(one, of_one_rate(first, rate), of_one_rate(second, rate));
  }
  return out;
}

std::string comparison_csv(const curve_plan& plan, const compared& first, const compared& second) {
  // The same passengers through both, a row each, side by side by rate and seed.
  const auto lines = [&](const compared& c) {
    curve_plan theirs = plan;
    theirs.rules = c.name;
    std::vector<std::string> all;
    std::istringstream in(curves_csv(theirs, c.runs));
    for (std::string line; std::getline(in, line);)
      all.push_back(line);
    return all;
  };
  const std::vector<std::string> a = lines(first);
  const std::vector<std::string> b = lines(second);
  std::string out = a.front() + "\n";
  for (std::size_t at = 1; at < a.size() && at < b.size(); ++at)
    out += a[at] + "\n" + b[at] + "\n";
  return out;
}

}  // namespace traffic
