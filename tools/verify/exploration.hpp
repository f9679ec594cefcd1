#pragma once

// What the phases of an exploration share: the arrays over the states, in memory the
// worker processes share, and the figures each worker hands back.

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "control/controller_package.hpp"
#include "control/program_snapshot.hpp"
#include "findings.hpp"
#include "rounds.hpp"
#include "shared_memory.hpp"
#include "wait_figures.hpp"
#include "words.hpp"

namespace verify {

// The longest chain of cycles followed, and the figure that stands for "no end in sight":
// a state's figures (the waits above it, the way to rest) are bounded by them.
constexpr int longest_chain = 250;
constexpr std::uint8_t endless = 250;

// The state after a cycle without presses, kept as the control part it reaches and the
// buttons of its floor it cleared: successor[t] for every state t run.
constexpr std::uint16_t failed_cycle = 0xFFFF;
inline std::uint16_t successor_code(const state& before, state_number after) {
  const std::uint32_t cleared = before.buttons & ~after.buttons();
  std::uint16_t local = 0;
  if ((cleared & button_bit(button_kind::floor, before.floor)) != 0) local |= 1U;
  if ((cleared & button_bit(button_kind::up, before.floor)) != 0) local |= 2U;
  if ((cleared & button_bit(button_kind::down, before.floor)) != 0) local |= 4U;
  return static_cast<std::uint16_t>(after.part() << 3U | local);
}

// The buttons of the floor that a successor's code says its cycle cleared.
constexpr std::uint32_t cleared_by(std::uint32_t code, std::int32_t floor) {
  std::uint32_t cleared = 0;
  if ((code & 1U) != 0) cleared |= button_bit(button_kind::floor, floor);
  if ((code & 2U) != 0) cleared |= button_bit(button_kind::up, floor);
  if ((code & 4U) != 0) cleared |= button_bit(button_kind::down, floor);
  return cleared;
}

inline state_number successor_of(state_number t, std::uint16_t code) {
  return state_number::of(static_cast<std::uint32_t>(code) >> 3U,
                          t.buttons() & ~cleared_by(code, t.floor()));
}

// The cycle of a region of a control part (see region_of): the successor's code, the rule
// that fired and the watches' answers, packed into one word that every worker process
// reads and writes whole; zero while no worker has run it.
struct region_step {
  std::uint16_t successor = 0;  // failed_cycle where a check failed
  controller_package::rule fired = 0;
  std::uint16_t watched = 0;  // the watches' answers
};
constexpr std::uint64_t region_step_known = std::uint64_t{1} << 63U;
constexpr std::uint64_t packed(region_step step) {
  return region_step_known | std::uint64_t{step.watched} << 32U | std::uint64_t{step.fired} << 16U |
         step.successor;
}
constexpr region_step unpacked(std::uint64_t code) {
  return {.successor = static_cast<std::uint16_t>(code),
          .fired = static_cast<controller_package::rule>(code >> 16U),
          .watched = static_cast<std::uint16_t>(code >> 32U)};
}

// The successors of one part's states, for the loops that go through a part and for the
// chains the waits follow: what of a region and of the buttons a door clears the part
// decides is worked out once.
struct part_steps {
  std::array<std::uint32_t, 3> here{};  // the floor, up and down buttons of the part's floor
  const shared_array<std::uint16_t>* every_successor = nullptr;  // a state at a time
  const std::uint16_t* of_regions = nullptr;                     // else, a region at a time
  const std::uint16_t* distances = nullptr;

  part_steps(const shared_array<std::uint16_t>& successor,
             const shared_array<std::uint16_t>& region_successors, std::uint32_t part) {
    const std::int32_t floor = state_number::of(part, 0).floor();
    here = {button_bit(button_kind::floor, floor), button_bit(button_kind::up, floor),
            button_bit(button_kind::down, floor)};
    if (region_successors.count == 0) {
      every_successor = &successor;
      return;
    }
    of_regions = &region_successors[std::size_t{part} * regions];
    distances = region_distances.at(static_cast<std::size_t>(floor)).data();
  }
  [[nodiscard]] state_number next(state_number t) const {
    if (of_regions == nullptr) return successor_of(t, (*every_successor)[t]);
    const std::uint32_t buttons = t.buttons();
    const std::uint32_t region =
        ((buttons & here[0]) != 0 ? 1U : 0U) | ((buttons & here[1]) != 0 ? 2U : 0U) |
        ((buttons & here[2]) != 0 ? 4U : 0U) | distances[floors_pressed(buttons)];
    const std::uint32_t code = of_regions[region];
    if (code == failed_cycle) return successor_of(t, failed_cycle);
    const std::uint32_t cleared = ((code & 1U) != 0 ? here[0] : 0U) |
                                  ((code & 2U) != 0 ? here[1] : 0U) |
                                  ((code & 4U) != 0 ? here[2] : 0U);
    return state_number::of(code >> 3U, buttons & ~cleared);
  }
};

// The worst case of a per-state figure: the largest, at the state nearest the start
// (the lowest round, then the lowest number). Packed so that a plain maximum finds it.
constexpr std::uint64_t worst_key(int value, std::uint8_t round, state_number t) {
  return static_cast<std::uint64_t>(value) << 40U |
         static_cast<std::uint64_t>(255U - round) << 32U | (0xFFFFFFFFULL - t.value);
}
constexpr int key_value(std::uint64_t key) {
  return static_cast<int>(key >> 40U);
}
constexpr state_number key_state(std::uint64_t key) {
  return {static_cast<std::uint32_t>(0xFFFFFFFFULL - (key & 0xFFFFFFFFULL))};
}

struct exploration {
  controller_step step;
  const options& how;
  state_set visited;
  rounds_of_states rounds;  // the round in which each state was reached
  // The successor of every state, where the cycles are taken a state at a time; else the
  // cycle of each region of each control part, taken from the program's code on the first
  // state of it that a worker runs and then looked up for the others and for every state.
  shared_array<std::uint16_t> successor;
  shared_array<std::uint64_t> region_steps;
  shared_array<std::uint16_t> region_successors;  // the same steps' successors, side by side
  // A figure per state, worked out one after the other where the cycles are taken a
  // state at a time: the distance to rest and each button's wait without presses; then
  // each button's worst wait above the state. Where the waits go in layers, only the
  // worst waits are kept, of the states holding the button only, at their places
  // (without_bit), mostly in four bits.
  shared_array<std::uint8_t> figure;
  wait_figures worst_waits;
  shared_array<std::uint8_t> part_reached{control_parts()};
  shared_array<std::uint8_t> part_dirty{control_parts()};
  shared_array<std::uint8_t> part_changed{control_parts()};
  // Per worker: a counter and the states where a check failed (the first few).
  static constexpr std::size_t kept_failures = 64;
  struct worker_result {
    std::uint64_t count;
    std::uint64_t value;
    std::uint32_t best;
    std::uint32_t failures;
    std::array<state_number, kept_failures> failed;
    std::uint32_t farthest;  // the failure kept that is farthest from the start, once full
    std::uint64_t farthest_nearness;
  };
  shared_array<worker_result> results;
  // Per worker and rule: the states in which the rule fires, and of them the one nearest
  // the start as a key that a plain maximum finds (worst_key without its value).
  struct rule_result {
    std::array<std::uint64_t, rule_table::most_rows> states;
    std::array<std::uint64_t, rule_table::most_rows> nearest;
  };
  shared_array<rule_result> rule_results;
  // Per worker and watch: the same for the states where the watch's answer is yes.
  struct watch_result {
    std::array<std::uint64_t, most_watches> states;
    std::array<std::uint64_t, most_watches> nearest;
  };
  shared_array<watch_result> watch_results;
  std::vector<std::uint32_t> parts;  // the control parts reached, once reaching is done
  std::vector<std::uint32_t> parts_largest_first;  // the same, by their states reached
  std::vector<part_steps> steps_of_parts;          // each part's, once reaching is done

  exploration(controller_step s, const options& h)
      : step(s),
        how(h),
        successor(h.every_state ? state_numbers() : 0),
        region_steps(h.every_state ? 0 : std::size_t{control_parts()} * regions),
        region_successors(region_steps.count),
        figure(h.every_state ? state_numbers() : 0),
        worst_waits(!h.every_state),
        results(static_cast<std::size_t>(std::max(h.jobs, 1))),
        rule_results(static_cast<std::size_t>(std::max(h.jobs, 1))),
        watch_results(static_cast<std::size_t>(std::max(h.jobs, 1))) {}

  // The code of t's successor (see successor_code), once t's cycle has run.
  [[nodiscard]] std::uint16_t successor_code_of(state_number t) const {
    if (region_steps.count == 0) return successor[t];
    return region_successors[std::size_t{t.part()} * regions + region_of(t)];
  }
  [[nodiscard]] int jobs() const { return std::max(how.jobs, 1); }
  [[nodiscard]] std::uint8_t round_of(state_number t) const { return rounds.of(t); }
  // Where t's figure stands while the figures are those of button b, and the figure as
  // it stands.
  [[nodiscard]] std::size_t figure_place(state_number t, std::uint32_t b) const {
    if (region_steps.count == 0) return t.value;
    return std::size_t{t.part()} * (part_size / 2) +
           without_bit(t.buttons(), static_cast<unsigned>(std::countr_zero(b)));
  }
  [[nodiscard]] std::uint8_t figure_of(state_number t, std::uint32_t b) const {
    if (region_steps.count != 0) return worst_waits.of(figure_place(t, b));
    auto& value = const_cast<std::uint8_t&>(figure[t]);  // NOLINT: read as written
    return shared_ref<std::uint8_t>(value).load(std::memory_order_relaxed);
  }
  [[nodiscard]] state_number next(state_number t) const;
  // At rest: nothing pressed, and a cycle without presses leaves everything as it is (no
  // event, no move, the flags unchanged).
  [[nodiscard]] bool at_rest(state_number t) const {
    return t.buttons() == 0 && successor_code_of(t) != failed_cycle && next(t) == t;
  }

  // Sets each worker's figure to zero for the next pass; the failures stay.
  void clear_results() {
    for (std::size_t w = 0; w < results.count; ++w) {
      results[w].count = 0;
      results[w].value = 0;
      results[w].best = 0;
    }
  }
  // Forgets the failures found, for a phase of its own.
  void clear_failures() {
    for (std::size_t w = 0; w < results.count; ++w)
      results[w].failures = 0;
  }
  // Keeps each worker's failures nearest the start (the lowest round, then the lowest
  // number), so that those reported do not depend on how the states were shared out.
  void note_failure(int worker, state_number t) {
    worker_result& mine = results[static_cast<std::size_t>(worker)];
    const std::uint64_t nearness = worst_key(0, round_of(t), t);
    if (mine.failures < kept_failures) {
      mine.failed[mine.failures] = t;
    } else if (nearness > mine.farthest_nearness) {
      mine.failed[mine.farthest] = t;
    }
    ++mine.failures;
    if (mine.failures < kept_failures) return;
    if (mine.failures > kept_failures && nearness <= mine.farthest_nearness) return;
    mine.farthest_nearness = ~std::uint64_t{0};
    for (std::uint32_t kept = 0; kept < kept_failures; ++kept) {
      const state_number k = mine.failed[kept];
      if (worst_key(0, round_of(k), k) >= mine.farthest_nearness) continue;
      mine.farthest_nearness = worst_key(0, round_of(k), k);
      mine.farthest = kept;
    }
  }
  // The rule fired in `count` states of a round, t the lowest of them.
  void note_rule(int worker, controller_package::rule fired, std::uint8_t round, state_number t,
                 std::uint64_t count = 1);
  // The watches whose answer is yes where the rule fired in t, by bit; and their count.
  [[nodiscard]] std::uint16_t watch_answers(controller_package::rule fired, state_number t) const;
  void note_watches(int worker, std::uint16_t answers, std::uint8_t round, state_number t,
                    std::uint64_t count = 1);
  [[nodiscard]] std::uint64_t failure_count() const {
    std::uint64_t failures = 0;
    for (std::size_t w = 0; w < results.count; ++w)
      failures += results[w].failures;
    return failures;
  }
  // The largest value any worker handed back.
  [[nodiscard]] std::uint64_t merged_worst() const {
    std::uint64_t worst = 0;
    for (std::size_t w = 0; w < results.count; ++w)
      worst = std::max(worst, results[w].value);
    return worst;
  }
  // The parts reached, each thread taking the largest left in turn, so that the threads
  // end together; taken counts the parts taken, from zero.
  template <typename Visit>
  void take_parts_in_turn(std::atomic<std::size_t>& taken, Visit visit) const {
    for (std::size_t index = taken++; index < parts_largest_first.size(); index = taken++)
      visit(parts_largest_first[index]);
  }
  // The items of the list this worker takes.
  template <typename Visit>
  void share_out(const std::vector<std::uint32_t>& list, int worker, Visit visit) const {
    const auto step_size = static_cast<std::size_t>(jobs());
    for (auto index = static_cast<std::size_t>(worker); index < list.size(); index += step_size)
      visit(list[index]);
  }
};

inline state_number exploration::next(state_number t) const {
  if (!steps_of_parts.empty()) return steps_of_parts[t.part()].next(t);
  return successor_of(t, successor_code_of(t));
}

inline void exploration::note_rule(int worker, controller_package::rule fired, std::uint8_t round,
                                   state_number t, std::uint64_t count) {
  rule_result& mine = rule_results[static_cast<std::size_t>(worker)];
  const auto r = static_cast<std::size_t>(fired);
  mine.states[r] += count;
  mine.nearest[r] = std::max(mine.nearest[r], worst_key(0, round, t));
}

inline std::uint16_t exploration::watch_answers(controller_package::rule fired,
                                                state_number t) const {
  if (how.watches.empty()) return 0;
  // The terms as the controller saw them, at the state the cycle began from.
  snapshot::put_into_program(unpacked(state_of(t)));
  const rule_table::term_values terms = controller_package::terms();
  const rule_table::event chosen = controller_package::rules()[fired].fires;
  std::uint16_t answers = 0;
  for (std::size_t w = 0; w < how.watches.size() && w < most_watches; ++w) {
    const watch& asked = how.watches[w];
    bool yes = false;
    if (asked.other.empty()) {
      yes = chosen == asked.when.fires &&
            rule_table::first_failed(asked.when, terms) == asked.when.condition_count;
    } else {
      const std::size_t other = rule_table::first_holding(asked.other, terms);
      yes = other == asked.other.size() || asked.other[other].fires != chosen;
    }
    if (yes) answers = static_cast<std::uint16_t>(answers | 1U << w);
  }
  return answers;
}

inline void exploration::note_watches(int worker, std::uint16_t answers, std::uint8_t round,
                                      state_number t, std::uint64_t count) {
  watch_result& mine = watch_results[static_cast<std::size_t>(worker)];
  const std::uint32_t yes = answers;
  for (std::size_t w = 0; yes >> w != 0; ++w) {
    if ((yes >> w & 1U) == 0) continue;
    mine.states.at(w) += count;
    mine.nearest.at(w) = std::max(mine.nearest.at(w), worst_key(0, round, t));
  }
}

// Sets the array to zero over the parts reached, and nowhere else, so that the parts
// the elevator never reaches stay untouched.
void clear_parts(const exploration& x, shared_array<std::uint8_t>& values);

// The wait of b from t with the figures as they stand: those above each state once
// the service has worked them out.
inline std::uint8_t wait_with_figures(const exploration& x, state_number t, std::uint32_t b) {
  const state_number after = x.next(t);
  if (!after.holds(b)) return 1;
  return static_cast<std::uint8_t>(std::min<int>(endless, 1 + x.figure_of(after, b)));
}

}  // namespace verify
