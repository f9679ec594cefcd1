/*
 * Runs a simulation for each pair of rate and seed, in this process or spread over workers, and
 * condenses figures into a mean with a confidence interval. A pair is known by one index, rate
 * times seeds plus seed offset, from which any process works out the same run. Figures travel as
 * text lines that carry this index, even when a single job runs here, so both ways share one
 * parser. run_curves then puts each line at its index and fails unless the count is complete.
 */
#include "curves.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <sstream>
#include <stdexcept>

#include "decimal.hpp"
#include "student_t.hpp"
#include "worker_pool.hpp"

namespace traffic {

namespace {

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
  // Seventeen significant digits bring any IEEE double back unchanged; the default six would round
  // the figures on their way through the text.
  out.precision(17);
  out << index << ' ' << f.arrived << ' ' << f.boarded << ' ' << f.served << ' ' << f.waiting_mean
      << ' ' << f.waiting_p95 << ' ' << f.waiting_max << ' ' << f.transit_mean << ' '
      << f.destination_mean << ' ' << f.destination_p95 << ' ' << f.destination_max << ' '
      << f.lobby_backlog << ' ' << f.lobby_midway << ' ' << f.trips << ' ' << f.round_trip << ' '
      << f.busy << ' ' << f.load << ' ' << f.stops << ' ' << f.highest << '\n';
  return out.str();
}

// Takes the fields in the order line_of writes them, so the two must change together. False at the
// end of the text and also at a malformed field, which run_curves then notices as a short count.
bool read_line(std::istringstream& in, std::size_t& index, run_figures& f) {
  return static_cast<bool>(in >> index >> f.arrived >> f.boarded >> f.served >> f.waiting_mean >>
                           f.waiting_p95 >> f.waiting_max >> f.transit_mean >> f.destination_mean >>
                           f.destination_p95 >> f.destination_max >> f.lobby_backlog >>
                           f.lobby_midway >> f.trips >> f.round_trip >> f.busy >> f.load >>
                           f.stops >> f.highest);
}

// The runs of the worker `slot` of `jobs`: every jobs-th from its slot. A run in which
// the program fails throws what a single run says of it.
std::string runs_of_slot(const curve_plan& plan, std::size_t slot, std::size_t jobs) {
  std::string lines;
  const std::size_t seeds = static_cast<std::size_t>(plan.seeds);
  // With 2 rates, 3 seeds and 2 jobs, slot 1 takes 1, 3 and 5; index 5 is rate 5 / 3 = 1 with seed
  // first_seed + 2.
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
  // The reply is text, so a failure has to become text too. Figures begin with a digit of their
  // index, so the mark in front cannot be mistaken for them.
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
  // No more workers than runs: 8 jobs for 6 runs become 6. Without runs this is 0, which takes the
  // branch without workers and yields no lines.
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
      // The message lies between the mark and the first line feed: in "!abc\n" the feed is at 4,
      // so 3 characters are taken.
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
    // Checked before the index is used to write into runs.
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
  // The 0.975 quantile leaves 2.5% in each tail. For 10, 12 and 14 the mean is 12, the deviation
  // sqrt(8 / 2) = 2, and the half width about 4.30 * 2 / sqrt(3) = 4.97.
  e.half_width = student_t_quantile(0.975, values.size() - 1) * deviation / std::sqrt(n);
  return e;
}

std::string estimate_text(const estimate& e) {
  if (e.count == 0) return "none";
  // Decided by the count, since a half width of 0 also comes from several equal values.
  if (e.count == 1) return trace::one_decimal(e.mean) + " (one seed)";
  return trace::one_decimal(e.mean) + " \u00b1 " + trace::one_decimal(e.half_width);
}

}  // namespace traffic
