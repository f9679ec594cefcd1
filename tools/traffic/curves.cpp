#include "curves.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include "decimal.hpp"
#include "student_t.hpp"
#include "worker_pool.hpp"
#include "xml_text.hpp"

namespace traffic {

namespace {

using trace::one_decimal;

run_figures one_run(const curve_plan& plan, std::size_t rate, std::uint64_t seed) {
  traffic::plan p;
  p.passengers =
      arrivals(plan.kind, plan.rates[rate], plan.passengers, plan.cycles, seed, plan.split);
  p.cycle_limit = plan.cycles;
  p.warm_up = plan.asked.warm_up;
  p.capacity = plan.asked.capacity;
  return figures_of(run(p), plan.asked);
}

// A run's figures on a line, exactly as a double reads back.
std::string line_of(std::size_t index, const run_figures& f) {
  std::ostringstream out;
  out.precision(17);
  out << index << ' ' << f.arrived << ' ' << f.boarded << ' ' << f.served << ' ' << f.waiting_mean
      << ' ' << f.waiting_p95 << ' ' << f.waiting_max << ' ' << f.transit_mean << ' '
      << f.destination_mean << ' ' << f.destination_p95 << ' ' << f.destination_max << ' '
      << f.lobby_backlog << ' ' << f.trips << ' ' << f.round_trip << ' ' << f.busy << ' ' << f.load
      << ' ' << f.stops << ' ' << f.highest << '\n';
  return out.str();
}

bool read_line(std::istringstream& in, std::size_t& index, run_figures& f) {
  return static_cast<bool>(in >> index >> f.arrived >> f.boarded >> f.served >> f.waiting_mean >>
                           f.waiting_p95 >> f.waiting_max >> f.transit_mean >> f.destination_mean >>
                           f.destination_p95 >> f.destination_max >> f.lobby_backlog >> f.trips >>
                           f.round_trip >> f.busy >> f.load >> f.stops >> f.highest);
}

// The runs of the worker `slot` of `jobs`: every jobs-th from its slot. A run in which
// the program fails throws what a single run says of it.
std::string runs_of_slot(const curve_plan& plan, std::size_t slot, std::size_t jobs) {
  std::string lines;
  const std::size_t seeds = static_cast<std::size_t>(plan.seeds);
  for (std::size_t index = slot; index < plan.rates.size() * seeds; index += jobs) {
    try {
      lines += line_of(index, one_run(plan, index / seeds, plan.first_seed + index % seeds));
    } catch (const console::error& failure) {
      throw std::runtime_error(failure_text(failure) + " (rate " +
                               plan.rate_texts.at(index / seeds) + ", seed " +
                               std::to_string(plan.first_seed + index % seeds) + ")");
    }
  }
  return lines;
}

// A worker that fails writes what failed on a line of its own after this mark, in place
// of its figures.
constexpr char failure_mark = '!';

// What the worker writes to its pipe for its runs: their figures, or what failed.
std::string work_of_slot(const curve_plan& plan, std::size_t slot, std::size_t jobs) {
  try {
    return runs_of_slot(plan, slot, jobs);
  } catch (const std::bad_alloc&) {
    return failure_mark + std::string("a worker process ran out of memory\n");
  } catch (const std::exception& failure) {
    return failure_mark + std::string(failure.what()) + "\n";
  }
}

}  // namespace

std::vector<curve_run> run_curves(const curve_plan& plan) {
  const auto seeds = static_cast<std::size_t>(plan.seeds);
  std::vector<curve_run> runs(plan.rates.size() * seeds);
  for (std::size_t index = 0; index < runs.size(); ++index) {
    runs[index].rate = index / seeds;
    runs[index].seed = plan.first_seed + index % seeds;
  }
  const std::size_t jobs =
      std::min<std::size_t>(static_cast<std::size_t>(std::max(plan.jobs, 1)), runs.size());
  std::string all;
  if (jobs <= 1) {
    all = runs_of_slot(plan, 0, 1);
  } else {
    // Each worker runs every jobs-th run and replies with their figures, or with what
    // failed after the mark.
    workers::pool pool;
    pool.start(static_cast<int>(jobs),
               [&](int slot) { return work_of_slot(plan, static_cast<std::size_t>(slot), jobs); });
    std::vector<std::string> replies;
    try {
      replies = pool.run_round();
    } catch (const workers::failure&) {
      throw std::runtime_error("a worker process failed");
    }
    for (const std::string& reply : replies) {
      if (!reply.empty() && reply.front() == failure_mark)
        throw std::runtime_error(reply.substr(1, reply.find('\n') - 1));
      all += reply;
    }
  }
  std::istringstream in(all);
  std::size_t index = 0;
  run_figures f;
  std::size_t read = 0;
  while (read_line(in, index, f)) {
    if (index >= runs.size()) throw std::runtime_error("a worker's figures are out of place");
    runs[index].figures = f;
    ++read;
  }
  if (read != runs.size()) throw std::runtime_error("a worker's figures are missing");
  return runs;
}

estimate estimate_of(const std::vector<double>& values) {
  estimate e;
  e.count = values.size();
  if (values.empty()) return e;
  double total = 0;
  for (const double v : values)
    total += v;
  const auto n = static_cast<double>(values.size());
  e.mean = total / n;
  if (values.size() < 2) return e;
  double squares = 0;
  for (const double v : values)
    squares += (v - e.mean) * (v - e.mean);
  const double deviation = std::sqrt(squares / (n - 1));
  e.half_width = student_t_quantile(0.975, values.size() - 1) * deviation / std::sqrt(n);
  return e;
}

namespace {

// The figures of one rate over its seeds.
struct rate_figures {
  estimate served, waiting_mean, waiting_p95, waiting_max, transit_mean, destination_mean,
      destination_p95, destination_max;
};

// The figures of the rate, its times in cycles, or in seconds of `unit` a cycle.
rate_figures of_rate(const std::vector<curve_run>& runs, std::size_t rate, double unit = 1) {
  std::array<std::vector<double>, 8> v;
  for (const curve_run& r : runs) {
    if (r.rate != rate) continue;
    const run_figures& f = r.figures;
    v[0].push_back(static_cast<double>(f.served));
    // A run in which nobody boarded has no waits, and one in which nobody was served no
    // travel: it is left out of those figures' means.
    if (f.boarded > 0) {
      v[1].push_back(f.waiting_mean * unit);
      v[2].push_back(static_cast<double>(f.waiting_p95) * unit);
      v[3].push_back(static_cast<double>(f.waiting_max) * unit);
    }
    if (f.served > 0) {
      v[4].push_back(f.transit_mean * unit);
      v[5].push_back(f.destination_mean * unit);
      v[6].push_back(static_cast<double>(f.destination_p95) * unit);
      v[7].push_back(static_cast<double>(f.destination_max) * unit);
    }
  }
  return {estimate_of(v[0]), estimate_of(v[1]), estimate_of(v[2]), estimate_of(v[3]),
          estimate_of(v[4]), estimate_of(v[5]), estimate_of(v[6]), estimate_of(v[7])};
}

// The seconds of a cycle, or 1 when the times are in cycles; and their name.
double unit_of(const curve_plan& plan) {
  return plan.asked.cycle_seconds > 0 ? plan.asked.cycle_seconds : 1;
}
std::string unit_name(const curve_plan& plan) {
  return plan.asked.cycle_seconds > 0 ? "seconds" : "cycles";
}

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
  if (e.count == 0) return "none" + std::string(width > 4 ? width - 4 : 1, ' ');
  std::string text = one_decimal(e.mean) + " ± " + one_decimal(e.half_width);
  // "±" is two bytes and one column.
  const std::size_t columns = text.size() - 1;
  return text + std::string(width > columns ? width - columns : 1, ' ');
}

std::string padded_right(const std::string& text, std::size_t width) {
  return text + std::string(width > text.size() ? width - text.size() : 1, ' ');
}

// The round trips of each rate: the round trip (one car's interval), its load P, stops S
// and highest floor H, and the handling capacity 100 P / RTT (the round trip without its
// rest), in passengers per 100 cycles as the rates are, over the runs that made a trip.
std::string trips_table(const curve_plan& plan, const std::vector<curve_run>& runs) {
  const std::array<std::string, 7> heads = {"rate",    "round trip", "busy",    "load P",
                                            "stops S", "highest H",  "capacity"};
  const std::array<std::size_t, 7> widths = {7, 16, 16, 15, 15, 15, 15};
  const double unit = unit_of(plan);
  const bool seconds = plan.asked.cycle_seconds > 0;
  std::string out =
      "round trips from floor 0 in " + unit_name(plan) +
      ": interval of one car, load P, stops S, highest floor H, and the handling capacity " +
      (seconds ? "300 P / busy round trip in passengers per 5 minutes\n"
               : "100 P / busy round trip in passengers per 100 cycles\n");
  std::string head;
  for (std::size_t at = 0; at < heads.size(); ++at)
    head += padded_right(heads[at], widths[at]);
  while (!head.empty() && head.back() == ' ')
    head.pop_back();
  out += head + "\n";
  for (std::size_t rate = 0; rate < plan.rates.size(); ++rate) {
    std::array<std::vector<double>, 6> v;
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

// Where the queue at floor 0 stops staying bounded: a rate whose queue, as the last
// passenger arrives, is on the average more than the car holds grows with the run's length.
std::string saturation(const curve_plan& plan, const std::vector<curve_run>& runs) {
  std::string bounded;
  std::string grows;
  double highest = -1;
  for (std::size_t rate = 0; rate < plan.rates.size(); ++rate) {
    std::vector<double> backlogs;
    for (const curve_run& r : runs) {
      if (r.rate == rate) backlogs.push_back(static_cast<double>(r.figures.lobby_backlog));
    }
    const double mean = estimate_of(backlogs).mean;
    if (mean <= plan.asked.capacity) {
      if (plan.rates[rate] > highest) {
        highest = plan.rates[rate];
        bounded = plan.rate_texts[rate];
      }
    } else if (grows.empty()) {
      grows = plan.rate_texts[rate];
    }
  }
  const std::string car = "the car's " + std::to_string(plan.asked.capacity);
  if (bounded.empty())
    return "saturation: at every rate the queue at floor 0 as the last passenger arrives is "
           "longer than " +
           car + " on the average\n";
  return "saturation: the queue at floor 0 as the last passenger arrives stays within " + car +
         " up to rate " + bounded + " on the average" +
         (grows.empty() ? ", at every rate given" : "; at rate " + grows + " it is longer") + "\n";
}

}  // namespace

std::string curves_table(const curve_plan& plan, const std::vector<curve_run>& runs) {
  const std::string& profile = plan.asked.profile;
  std::string out = "profile: " + profile + ", " +
                    (plan.passengers > 0 ? std::to_string(plan.passengers) + " passengers"
                                         : std::to_string(plan.cycles) + " cycles") +
                    " a run, " + std::to_string(plan.seeds) + " seeds a rate (" +
                    std::to_string(plan.first_seed) + " to " +
                    std::to_string(plan.first_seed + static_cast<std::uint64_t>(plan.seeds) - 1) +
                    "); the mean over the seeds and its 95% interval, times in " + unit_name(plan) +
                    "\n";
  const std::array<std::string, 9> heads = {"rate",
                                            "served",
                                            "waiting mean",
                                            "waiting 95th",
                                            "waiting max",
                                            "transit mean",
                                            "to destination mean",
                                            "to destination 95th",
                                            "to destination max"};
  const std::array<std::size_t, 9> widths = {7, 16, 15, 15, 15, 15, 21, 21, 19};
  std::string head;
  for (std::size_t at = 0; at < heads.size(); ++at)
    head += padded_right(heads[at], widths[at]);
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
  if (profile == "up-peak") out += trips_table(plan, runs);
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

namespace {

// A figure as a double reads back, in the fewest digits; empty when the run has none.
std::string exact(double value, bool known) {
  if (!known) return {};
  std::array<char, 32> text{};
  const auto [end, error] = std::to_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc{} ? std::string(text.data(), end) : std::string{};
}
std::string exact(std::int64_t value, bool known) {
  return known ? std::to_string(value) : std::string{};
}

}  // namespace

std::string curves_csv(const curve_plan& plan, const std::vector<curve_run>& runs) {
  // What made each run, then its figures, each with its unit where it has one.
  std::string out =
      "profile,rate_per_100_cycles,seed,passengers,cycles,warm_up_cycles,capacity,cycle_seconds,"
      "arrived,boarded,"
      "served,waiting_mean_cycles,waiting_p95_cycles,waiting_max_cycles,transit_mean_cycles,"
      "destination_mean_cycles,destination_p95_cycles,destination_max_cycles,lobby_backlog,"
      "trips,round_trip_cycles,busy_round_trip_cycles,load,stops,highest_floor\n";
  const std::string made = plan.asked.profile + ",";
  for (const curve_run& r : runs) {
    const run_figures& f = r.figures;
    const bool waits = f.boarded > 0;
    const bool travel = f.served > 0;
    const bool trips = f.trips > 0;
    out += made + plan.rate_texts[r.rate] + "," + std::to_string(r.seed) + "," +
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
           "," + exact(f.stops, trips) + "," + exact(f.highest, trips) + "\n";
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
                    "), the same passengers through both; the mean over the seeds and its 95% "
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

// A curve of the drawing: an estimate at each rate of the plan, drawn in its colour and
// dashes; one without a name is left out of the legend.
struct series {
  std::string name;
  std::string colour;
  std::string dashes;  // a stroke-dasharray, or empty
  std::vector<estimate> points;
};
// A proven bound drawn across, with its label.
struct bound_line {
  std::string label;
  double at = 0;  // in the drawing's unit
  std::string dashes;
};

// A line of the legend that stands for no curve of its own: a style and its name.
struct key {
  std::string style;
  std::string name;
};

// The curves over the rates, each point with its interval as a bar with caps, and the
// proven bounds as lines across; the title and the lines under it (one a line feed) say
// what it shows.
std::string drawing_of(const curve_plan& plan, const std::string& title,
                       const std::string& subtitle, const std::vector<series>& curves,
                       const std::vector<bound_line>& across, const std::vector<key>& keys = {}) {
  std::vector<std::string> said;
  for (std::size_t from = 0;;) {
    const std::size_t end = subtitle.find('\n', from);
    said.push_back(subtitle.substr(from, end == std::string::npos ? end : end - from));
    if (end == std::string::npos) break;
    from = end + 1;
  }
  constexpr double width = 800;
  constexpr double height = 480;
  constexpr double left = 60;
  constexpr double right = 250;
  const double top = 48 + 16 * static_cast<double>(said.size());
  constexpr double bottom = 50;
  double highest = 0;
  for (const bound_line& b : across)
    highest = std::max(highest, b.at);
  for (const series& c : curves) {
    for (const estimate& e : c.points)
      highest = std::max(highest, e.mean + e.half_width);
  }
  const double most_rate = *std::max_element(plan.rates.begin(), plan.rates.end());
  const double step = highest <= 50 ? 10 : highest <= 100 ? 20 : highest <= 250 ? 50 : 100;
  const double y_top = std::ceil(highest * 1.05 / step) * step;
  const auto x = [&](double rate) {
    return left + (width - left - right) * (most_rate > 0 ? rate / most_rate : 0);
  };
  const auto y = [&](double value) {
    return top + (height - top - bottom) * (1 - (y_top > 0 ? std::max(value, 0.0) / y_top : 0));
  };
  const auto number = [](double v) { return one_decimal(v); };
  const auto line = [&](double x1, double y1, double x2, double y2, const std::string& style) {
    return "<line x1=\"" + number(x1) + "\" y1=\"" + number(y1) + "\" x2=\"" + number(x2) +
           "\" y2=\"" + number(y2) + "\" " + style + "/>\n";
  };
  const auto dashed = [](const std::string& dashes) {
    return dashes.empty() ? std::string{} : "stroke-dasharray=\"" + dashes + "\" ";
  };
  std::string out =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"800\" height=\"480\" "
      "viewBox=\"0 0 800 480\" font-family=\"sans-serif\" font-size=\"12\">\n<title>" +
      xml_text::escaped(title) + "</title>\n<rect width=\"800\" height=\"480\" fill=\"white\"/>\n";
  out += "<text x=\"" + number(left) + "\" y=\"22\" font-size=\"14\">" + xml_text::escaped(title) +
         "</text>\n";
  for (std::size_t at = 0; at < said.size(); ++at) {
    out += "<text x=\"" + number(left) + "\" y=\"" + number(40 + 16 * static_cast<double>(at)) +
           "\">" + xml_text::escaped(said[at]) + "</text>\n";
  }
  // The axes, with the rates across and the cycles up.
  out += line(left, y(0), width - right, y(0), "stroke=\"black\"");
  out += line(left, top, left, y(0), "stroke=\"black\"");
  // A rate's label where it stands, unless it would run into the one before it.
  double last_label = -1e9;
  for (std::size_t rate = 0; rate < plan.rates.size(); ++rate) {
    const double at = x(plan.rates[rate]);
    if (at - last_label < 7.0 * static_cast<double>(plan.rate_texts[rate].size()) + 8) continue;
    last_label = at;
    out += line(at, y(0), at, y(0) + 4, "stroke=\"black\"");
    out += "<text x=\"" + number(at) + "\" y=\"" + number(y(0) + 16) +
           "\" text-anchor=\"middle\">" + plan.rate_texts[rate] + "</text>\n";
  }
  const auto ticks = static_cast<long long>(std::llround(y_top / step));
  for (long long tick = 0; tick <= ticks; ++tick) {
    const double v = static_cast<double>(tick) * step;
    out += "<text x=\"" + number(left - 6) + "\" y=\"" + number(y(v) + 4) +
           "\" text-anchor=\"end\">" + std::to_string(static_cast<long long>(v)) + "</text>\n";
  }
  out += "<text x=\"" + number((left + width - right) / 2) + "\" y=\"" + number(height - 12) +
         "\" text-anchor=\"middle\">passengers per 100 cycles</text>\n";
  out += "<text x=\"14\" y=\"" + number(top + (height - top - bottom) / 2) +
         "\" transform=\"rotate(-90 14 " + number(top + (height - top - bottom) / 2) +
         ")\" text-anchor=\"middle\">" + unit_name(plan) + "</text>\n";
  double legend = top + 10;
  const auto legend_line = [&](const std::string& style, const std::string& name) {
    out += line(width - right + 16, legend, width - right + 40, legend, style);
    out += "<text x=\"" + number(width - right + 46) + "\" y=\"" + number(legend + 4) + "\">" +
           xml_text::escaped(name) + "</text>\n";
    legend += 20;
  };
  for (const series& c : curves) {
    const std::string colour = "stroke=\"" + c.colour + "\"";
    std::string points;
    for (std::size_t rate = 0; rate < c.points.size(); ++rate) {
      const estimate& e = c.points[rate];
      if (e.count == 0) continue;  // no run of the rate has the figure
      const double at = x(plan.rates[rate]);
      if (!points.empty()) points += ' ';
      points.append(number(at)).append(",").append(number(y(e.mean)));
      if (e.half_width > 0) {
        out += line(at, y(e.mean - e.half_width), at, y(e.mean + e.half_width), colour);
        for (const double end : {e.mean - e.half_width, e.mean + e.half_width})
          out += line(at - 3, y(end), at + 3, y(end), colour);
      }
    }
    out.append("<polyline fill=\"none\" stroke-width=\"2\" ")
        .append(dashed(c.dashes))
        .append(colour)
        .append(" points=\"")
        .append(points)
        .append("\"/>\n");
    if (!c.name.empty()) legend_line("stroke-width=\"2\" " + dashed(c.dashes) + colour, c.name);
  }
  for (const key& k : keys)
    legend_line(k.style, k.name);
  // The legend of the bars.
  out += line(width - right + 28, legend - 6, width - right + 28, legend + 6, "stroke=\"black\"");
  for (const double end : {legend - 6, legend + 6})
    out += line(width - right + 25, end, width - right + 31, end, "stroke=\"black\"");
  out += "<text x=\"" + number(width - right + 46) + "\" y=\"" + number(legend + 4) +
         "\">95% interval over the seeds</text>\n";
  legend += 20;
  for (const bound_line& b : across) {
    const std::string style = "stroke=\"#d62728\" " + dashed(b.dashes);
    out += line(left, y(b.at), width - right, y(b.at), style);
    legend_line(style, b.label);
  }
  return out + "</svg>\n";
}

// What the runs were: the passengers or cycles of a run, the seeds, the car.
std::string runs_made(const curve_plan& plan) {
  return (plan.passengers > 0 ? std::to_string(plan.passengers) + " passengers"
                              : std::to_string(plan.cycles) + " cycles") +
         " a run, " + std::to_string(plan.seeds) + " seeds a rate (" +
         std::to_string(plan.first_seed) + " to " +
         std::to_string(plan.first_seed + static_cast<std::uint64_t>(plan.seeds) - 1) + ")" +
         (plan.asked.capacity > 0 ? ", a car of " + std::to_string(plan.asked.capacity) : "");
}

}  // namespace

std::string curves_svg(const curve_plan& plan, const std::vector<curve_run>& runs,
                       std::int64_t proven_bound) {
  // Colours that stay apart, and dashes for the two curves of the waiting's spread.
  std::vector<series> curves = {
      {"waiting, mean", "#1f77b4", "", {}},
      {"waiting, 95th percentile", "#1f77b4", "5 3", {}},
      {"waiting, max", "#9467bd", "2 2", {}},
      {"transit, mean", "#ff7f0e", "", {}},
      {"to destination, mean", "#2ca02c", "", {}},
  };
  for (std::size_t rate = 0; rate < plan.rates.size(); ++rate) {
    const rate_figures f = of_rate(runs, rate, unit_of(plan));
    curves[0].points.push_back(f.waiting_mean);
    curves[1].points.push_back(f.waiting_p95);
    curves[2].points.push_back(f.waiting_max);
    curves[3].points.push_back(f.transit_mean);
    curves[4].points.push_back(f.destination_mean);
  }
  const std::string rules = plan.rules.empty() ? "the program's own rules" : plan.rules;
  std::vector<bound_line> across;
  if (is_bound(proven_bound))
    across.push_back(
        {"a button's proven worst wait, " + std::to_string(proven_bound) +
             (plan.asked.cycle_seconds > 0
                  ? " (" + one_decimal(static_cast<double>(proven_bound) * unit_of(plan)) + " s)"
                  : ""),
         static_cast<double>(proven_bound) * unit_of(plan), "8 4"});
  return drawing_of(
      plan, "Times over the arrival rate: " + plan.asked.profile + ", " + rules,
      runs_made(plan) + "; each point the mean over the seeds, its bar the 95% interval", curves,
      across);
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

// A CSV field: quoted when it holds a comma, a quote or a line feed.
std::string csv_field(const std::string& text) {
  if (text.find_first_of(",\"\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char c : text)
    quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

}  // namespace

std::string comparison_tables(const curve_plan& plan, const compared& first,
                              const compared& second) {
  std::string out;
  for (std::size_t rate = 0; rate < plan.rates.size(); ++rate) {
    curve_plan one = plan;
    one.rates = {plan.rates[rate]};
    one.rate_texts = {plan.rate_texts[rate]};
    out += (rate > 0 ? "\n" : "") +
           comparison_table(one, of_one_rate(first, rate), of_one_rate(second, rate));
  }
  return out;
}

std::string comparison_csv(const curve_plan& plan, const compared& first, const compared& second) {
  // The same passengers through both, a row each, side by side by rate and seed.
  const auto lines = [&](const compared& c) {
    std::vector<std::string> all;
    std::istringstream in(curves_csv(plan, c.runs));
    for (std::string line; std::getline(in, line);)
      all.push_back(line);
    return all;
  };
  const std::vector<std::string> a = lines(first);
  const std::vector<std::string> b = lines(second);
  std::string out = "rules," + a.front() + "\n";
  for (std::size_t at = 1; at < a.size() && at < b.size(); ++at) {
    out += csv_field(first.name) + "," + a[at] + "\n";
    out += csv_field(second.name) + "," + b[at] + "\n";
  }
  return out;
}

std::string comparison_svg(const curve_plan& plan, const compared& first, const compared& second) {
  std::vector<series> curves;
  std::string differences;
  for (const auto& [c, dashes] : {std::pair{&first, ""}, std::pair{&second, "6 3"}}) {
    // The legend names the figures once, by the first's curves, and the files by dashes.
    const bool named = c == &first;
    series waiting{named ? "waiting, mean" : "", "#1f77b4", dashes, {}};
    series destination{named ? "to destination, mean" : "", "#2ca02c", dashes, {}};
    for (std::size_t rate = 0; rate < plan.rates.size(); ++rate) {
      const rate_figures f = of_rate(c->runs, rate);
      waiting.points.push_back(f.waiting_mean);
      destination.points.push_back(f.destination_mean);
    }
    curves.push_back(waiting);
    curves.push_back(destination);
  }
  // The difference in the waiting's mean, the pairs of the same passengers.
  for (std::size_t rate = 0; rate < plan.rates.size(); ++rate) {
    std::vector<double> difference;
    for (std::size_t at = 0; at < first.runs.size() && at < second.runs.size(); ++at) {
      const run_figures& x = first.runs[at].figures;
      const run_figures& y = second.runs[at].figures;
      if (first.runs[at].rate != rate || x.boarded == 0 || y.boarded == 0) continue;
      difference.push_back(y.waiting_mean - x.waiting_mean);
    }
    const estimate e = estimate_of(difference);
    differences += (rate > 0 ? ", " : "") + plan.rate_texts[rate] + ": " +
                   (e.count == 0 ? std::string("none")
                                 : one_decimal(e.mean) + " \u00b1 " + one_decimal(e.half_width));
  }
  std::vector<bound_line> across;
  for (const auto& [c, dashes] : {std::pair{&first, ""}, std::pair{&second, "6 3"}}) {
    if (is_bound(c->proven_bound))
      across.push_back({"proven worst wait, " + std::to_string(c->proven_bound),
                        static_cast<double>(c->proven_bound), dashes});
  }
  const std::vector<key> keys = {
      {"stroke=\"black\" stroke-width=\"2\"", first.name},
      {"stroke=\"black\" stroke-width=\"2\" stroke-dasharray=\"6 3\"", second.name}};
  return drawing_of(plan, "Two controllers over the arrival rate: " + plan.asked.profile,
                    runs_made(plan) + "; the same passengers through both\nthe waiting's mean, " +
                        second.name + " less " + first.name + ": " + differences,
                    curves, across, keys);
}

}  // namespace traffic
