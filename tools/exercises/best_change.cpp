#include "best_change.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "control/controller_package.hpp"
#include "explorer.hpp"
#include "judging.hpp"
#include "one_row_changes.hpp"
#include "rules_file.hpp"
#include "worker_pool.hpp"

namespace exercises {

namespace {

using rule_table::term;
using verify::requirement;
using verify::requirement_kind;

// Every set of the terms' values a state can give, as bits by term: the control parts,
// and the buttons of the floor, above and below it with the nearest on each side.
std::vector<std::uint32_t> term_value_sets() {
  std::vector<std::uint32_t> sets;
  constexpr int top = floor_package::top_floor;
  for (int floor = 0; floor <= top; ++floor) {
    for (const auto door : {door_package::door_type::OPEN, door_package::door_type::HALF,
                            door_package::door_type::CLOSED}) {
      for (int parts = 0; parts < 1 << 6; ++parts) {
        rule_table::reading r{};
        r.floor = floor;
        r.door = door;
        r.running = (parts & 1) != 0;
        r.door_closing = (parts & 2) != 0;
        r.going_up = (parts & 4) != 0;
        r.floor_button_here = (parts & 8) != 0;
        r.up_button_here = floor < top && (parts & 16) != 0;
        r.down_button_here = floor > 0 && (parts & 32) != 0;
        for (int above = 0; above <= top - floor; ++above) {
          for (int below = 0; below <= floor; ++below) {
            r.nearest_above = above;
            r.nearest_below = below;
            r.request_above = above != 0;
            r.request_below = below != 0;
            const rule_table::term_values v = rule_table::values_of(r);
            std::uint32_t bits = 0;
            for (std::size_t t = 0; t < rule_table::term_count; ++t)
              bits |= static_cast<std::uint32_t>(v[t]) << t;
            sets.push_back(bits);
          }
        }
      }
    }
  }
  std::sort(sets.begin(), sets.end());
  sets.erase(std::unique(sets.begin(), sets.end()), sets.end());
  return sets;
}

// What a table chooses for each set of term values: the event, or none where no row holds.
// Two tables that choose alike everywhere are one controller, whatever their text.
using choices = std::vector<std::uint8_t>;
constexpr std::uint8_t no_row = 0xFF;

choices choices_of(std::span<const rule_table::row> rows, std::span<const std::uint32_t> sets) {
  choices chosen(sets.size(), no_row);
  for (std::size_t at = 0; at < sets.size(); ++at) {
    rule_table::term_values v{};
    for (std::size_t t = 0; t < rule_table::term_count; ++t)
      v[t] = (sets[at] >> t & 1U) != 0;
    const std::size_t row = rule_table::first_holding(rows, v);
    if (row < rows.size()) chosen[at] = static_cast<std::uint8_t>(rows[row].fires);
  }
  return chosen;
}

// Each task's reply, the tasks shared out over worker processes of their own, at most jobs
// of them, each running the program's modules as its own.
std::vector<std::string> in_workers(std::size_t tasks, int jobs,
                                    const std::function<std::string(std::size_t)>& run) {
  const auto count = static_cast<int>(std::min<std::size_t>(tasks, static_cast<std::size_t>(jobs)));
  std::vector<std::string> replies(tasks);
  if (count <= 1) {
    for (std::size_t at = 0; at < tasks; ++at)
      replies[at] = run(at);
    return replies;
  }
  workers::pool pool;
  pool.start(count, [&](int worker) {
    // Each reply its length, a line, then its bytes.
    std::string all;
    for (auto at = static_cast<std::size_t>(worker); at < tasks;
         at += static_cast<std::size_t>(count)) {
      const std::string reply = run(at);
      all += std::to_string(reply.size()) + "\n" + reply;
    }
    return all;
  });
  const std::vector<std::string> by_worker = pool.run_round();
  for (std::size_t worker = 0; worker < by_worker.size(); ++worker) {
    const std::string& all = by_worker[worker];
    std::size_t read = 0;
    for (std::size_t at = worker; at < tasks; at += static_cast<std::size_t>(count)) {
      const std::size_t line_end = all.find('\n', read);
      const std::size_t length = std::stoul(all.substr(read, line_end - read));
      replies[at] = all.substr(line_end + 1, length);
      read = line_end + 1 + length;
    }
  }
  return replies;
}

struct choices_hash {
  std::size_t operator()(const choices& c) const {
    std::uint64_t h = 14695981039346656037ULL;
    for (const std::uint8_t byte : c)
      h = (h ^ byte) * 1099511628211ULL;
    return static_cast<std::size_t>(h);
  }
};

}  // namespace

best_change search(std::span<const requirement> requirements, const verify::options& how,
                   std::size_t check_every) {
  best_change found;
  const auto changed =
      std::find_if(requirements.begin(), requirements.end(),
                   [](const requirement& r) { return r.kind == requirement_kind::rows_changed; });
  const auto wait =
      std::find_if(requirements.begin(), requirements.end(),
                   [](const requirement& r) { return r.kind == requirement_kind::wait_of_button; });
  if (changed == requirements.end() || changed->bound != 1 || !changed->from_flags.empty() ||
      wait == requirements.end())
    return found;
  found.searched = true;
  found.requirement = wait->text;
  found.button = verify::button_name(wait->bit);
  const std::vector<verify::watch> watches = verify::watches_of(requirements);
  // Many proofs at once, each in one job, go faster than each over every core.
  verify::options one_job = how;
  one_job.jobs = 1;
  verify::options proving = one_job;
  proving.watches = watches;
  // The best figure is only ever one of a controller whose whole proof holds: every
  // button's wait is worked out, since one that can wait for ever breaks it.
  proving.waits_asked = (1U << static_cast<unsigned>(verify::button_count)) - 1;
  proving.compute_wait = true;
  // The worst wait of the rows, where their proof meets every requirement but the wait's;
  // -1 where it does not. wait_anyway: the worst wait all the same.
  const auto figure_of = [&](std::span<const rule_table::row> rows, int* wait_anyway = nullptr) {
    controller_package::follow(rows);
    const verify::report proof = verify::explore(controller_package::controller, proving);
    if (wait_anyway != nullptr)
      *wait_anyway = proof.buttons[static_cast<std::size_t>(wait->bit)].worst_wait;
    if (!proof.violations.empty()) return -1;
    const std::vector<verify::verdict> verdicts = verify::judge(requirements, proof, rows);
    for (std::size_t at = 0; at < verdicts.size(); ++at) {
      if (&requirements[at] != &*wait && verdicts[at].outcome != verify::outcome::held) return -1;
    }
    const verify::button_service& b = proof.buttons[static_cast<std::size_t>(wait->bit)];
    return b.unbounded ? -1 : b.worst_wait;
  };
  // The figure of the rows changed from stands for every change that chooses as they do in
  // each state they reach.
  const int unchanged_figure = figure_of(changed->from, &found.unchanged);
  // The different controllers among the changes, each with the first change that gives it.
  struct controller {
    std::vector<rule_table::row> rows;
    std::string said;
    int figure = -1;
  };
  std::vector<controller> controllers;
  {
    const std::vector<std::uint32_t> sets = term_value_sets();
    std::unordered_map<choices, std::size_t, choices_hash> seen;
    rules_file::for_each_one_row_change(changed->from, [&](const rules_file::row_change& c) {
      if (rules_file::rows_changed(c.rows, changed->from).size() > 1) return;
      ++found.changes;
      if (seen.emplace(choices_of(c.rows, sets), controllers.size()).second)
        controllers.push_back({c.rows, c.said});
    });
  }
  found.controllers = controllers.size();
  // The rows changed from and a change choose alike until the first state where they part,
  // which the change therefore reaches: one that never parts is the same controller, and
  // one that parts where none of its rows holds, or with an event that does not start
  // from the state, fails there. Each of the others is proven.
  constexpr char same = 's';
  constexpr char failing = 'f';
  constexpr char to_prove = 'p';
  verify::options comparing = one_job;
  comparing.compute_rest = false;
  comparing.compute_wait = false;
  const std::size_t batches =
      (controllers.size() + verify::most_watches - 1) / verify::most_watches;
  const std::vector<std::string> parted = in_workers(batches, how.jobs, [&](std::size_t batch) {
    const std::size_t first = batch * verify::most_watches;
    const std::size_t end = std::min(controllers.size(), first + verify::most_watches);
    std::vector<verify::watch> parting;
    for (std::size_t at = first; at < end; ++at)
      parting.push_back({{}, controllers[at].rows});
    comparing.watches = parting;
    controller_package::follow(changed->from);
    const verify::report proof = verify::explore(controller_package::controller, comparing);
    std::string said;
    for (std::size_t at = first; at < end; ++at) {
      const verify::watch_service& where = proof.watched[at - first];
      if (where.states == 0) {
        said += same;
        continue;
      }
      const verify::state s = verify::state_of(where.state);
      const std::span<const rule_table::row> rows = controllers[at].rows;
      const std::size_t row =
          rule_table::first_holding(rows, rule_table::values_of(verify::unpacked(s)));
      rule_table::message outside;
      const bool fails =
          row == rows.size() ||
          !rule_table::starts_from(rows[row].fires, s.door, s.motor, s.direction, outside);
      said += fails ? failing : to_prove;
    }
    return said;
  });
  std::vector<std::size_t> proving_these;
  for (std::size_t at = 0; at < controllers.size(); ++at) {
    const char what = parted[at / verify::most_watches][at % verify::most_watches];
    if (what == same) {
      controllers[at].figure = unchanged_figure;
      ++found.same;
    } else if (what == failing) {
      ++found.failing;
    } else {
      proving_these.push_back(at);
    }
  }
  found.proven = proving_these.size();
  // Of the others, every check_every-th proven all the same, to check the reasoning.
  std::vector<std::size_t> checking;
  for (std::size_t at = 0; check_every != 0 && at < controllers.size(); at += check_every) {
    if (std::find(proving_these.begin(), proving_these.end(), at) == proving_these.end())
      checking.push_back(at);
  }
  const std::vector<std::string> checked = in_workers(
      checking.size(), how.jobs,
      [&](std::size_t at) { return std::to_string(figure_of(controllers[checking[at]].rows)); });
  found.checked = checking.size();
  for (std::size_t at = 0; at < checking.size(); ++at) {
    if (std::stoi(checked[at]) != controllers[checking[at]].figure && found.wrong.empty())
      found.wrong = controllers[checking[at]].said;
  }
  const std::vector<std::string> figures =
      in_workers(proving_these.size(), how.jobs, [&](std::size_t at) {
        return std::to_string(figure_of(controllers[proving_these[at]].rows));
      });
  for (std::size_t at = 0; at < proving_these.size(); ++at)
    controllers[proving_these[at]].figure = std::stoi(figures[at]);
  for (const controller& c : controllers) {
    if (c.figure < 0 || (found.found && c.figure >= found.best)) continue;
    found.found = true;
    found.best = c.figure;
    found.change = c.said;
    found.answer = rules_file::print(c.rows);
  }
  controller_package::follow(rule_table::program_rows);
  return found;
}

}  // namespace exercises
