#include "reach.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <vector>

#include "cycle.hpp"
#include "model/floor_package.hpp"
#include "words.hpp"
#include "workers.hpp"

namespace verify {

namespace {

constexpr std::int32_t top_floor = floor_package::top_floor;

// A round runs the cycle of every state reached in the round before; then each part
// that gained states is closed under presses, which keep the cycle and so the round.

// Adds every state that holds more buttons than one in the set; the new ones were
// reached in the round.
void close_under_presses(exploration& x, std::uint32_t part, std::uint8_t round) {
  std::uint64_t* words = &x.visited.words[std::size_t{part} * words_per_part];
  std::array<std::uint64_t, words_per_part> before{};
  std::copy(words, words + words_per_part, before.begin());
  // Presses of the buttons within a word, then of those across words.
  constexpr std::array<std::uint64_t, 6> without = {0x5555555555555555ULL, 0x3333333333333333ULL,
                                                    0x0F0F0F0F0F0F0F0FULL, 0x00FF00FF00FF00FFULL,
                                                    0x0000FFFF0000FFFFULL, 0x00000000FFFFFFFFULL};
  for (std::uint32_t w = 0; w < words_per_part; ++w) {
    for (unsigned bit = 0; bit < 6; ++bit)
      words[w] |= (words[w] & without[bit]) << (1U << bit);
  }
  for (std::uint32_t step = 1; step < words_per_part; step *= 2) {
    for (std::uint32_t w = 0; w < words_per_part; ++w) {
      if ((w & step) == 0) words[w | step] |= words[w];
    }
  }
  for (std::uint32_t w = 0; w < words_per_part; ++w) {
    const std::uint64_t added = words[w] & ~before[w];
    if (added != 0) x.rounds.note_word(part * words_per_part + w, added, round);
  }
}

// The cycle from t as the program's code runs it: the successor's code, and the rule
// that fired; failed_cycle where a check failed.
region_step run_program(const exploration& x, state_number t) {
  const state s = state_of(t);
  state after;
  cycle_failure failed;
  region_step step;
  if (!run_cycle(x.step, s, after, failed, step.fired) || after.floor < 0 ||
      after.floor > top_floor) {
    step.successor = failed_cycle;
    return step;
  }
  step.successor = successor_code(s, number_of(after));
  step.watched = x.watch_answers(step.fired, t);
  return step;
}

static_assert(most_watches <= 16, "the watches' answers are the bits of a std::uint16_t");

// Runs the cycle of a state and keeps its successor, where the cycles are taken a state
// at a time.
void run_state(exploration& x, int worker, state_number t, std::uint8_t round) {
  const region_step step = run_program(x, t);
  x.successor[t] = step.successor;
  if (step.successor == failed_cycle) {
    x.note_failure(worker, t);
    return;
  }
  x.note_rule(worker, step.fired, round, t);
  if (step.watched != 0) x.note_watches(worker, step.watched, round, t);
  const state_number reached = successor_of(t, step.successor);
  // Read before written: the workers share these, and a line each writes over and over
  // would pass from core to core.
  if (!x.visited.test(reached) && x.visited.add(reached)) {
    x.rounds.note(reached, round);
    if (x.part_dirty[reached.part()] == 0) x.part_dirty[reached.part()] = 1;
    if (x.part_reached[reached.part()] == 0) x.part_reached[reached.part()] = 1;
  }
}

// The regions a word's states stand in, by the cabin's floor and the word's key (see
// key_of_word): the states of the word in each region it meets.
struct word_regions {
  struct region_states {
    std::uint64_t states = 0;
    std::uint32_t region = 0;
  };
  std::vector<std::uint16_t> keys;   // keys[floor * words_per_part + word]
  std::vector<std::uint32_t> first;  // first[floor * word_keys + key], and one past the last
  std::vector<region_states> met;

  word_regions() : keys(std::size_t{floors} * words_per_part) {
    for (std::int32_t floor = 0; floor < floors; ++floor) {
      for (std::uint32_t word = 0; word < words_per_part; ++word)
        keys[static_cast<std::size_t>(floor) * words_per_part + word] =
            static_cast<std::uint16_t>(key_of_word(floor, word));
      for (std::uint32_t key = 0; key < word_keys; ++key) {
        first.push_back(static_cast<std::uint32_t>(met.size()));
        const std::size_t from = met.size();
        for (std::uint32_t low = 0; low <= low_buttons; ++low) {
          const std::uint32_t region = region_of_key(floor, key, low);
          auto found = std::find_if(met.begin() + static_cast<std::ptrdiff_t>(from), met.end(),
                                    [&](const region_states& r) { return r.region == region; });
          if (found == met.end()) found = met.insert(met.end(), {0, region});
          found->states |= std::uint64_t{1} << low;
        }
      }
    }
    first.push_back(static_cast<std::uint32_t>(met.size()));
  }
};

const word_regions& regions_of_words() {
  static const word_regions table;
  return table;
}

// The cycle of a region, run on the state given when no worker has run it yet.
region_step step_of_region(exploration& x, std::uint32_t part, std::uint32_t region,
                           state_number t) {
  const std::size_t at = std::size_t{part} * regions + region;
  const shared_ref<std::uint64_t> known(x.region_steps[at]);
  const std::uint64_t code = known.load(std::memory_order_relaxed);
  if (code != 0) return unpacked(code);
  // Another worker may run the same region meanwhile: it finds the same.
  const region_step step = run_program(x, t);
  shared_ref<std::uint16_t>(x.region_successors[at])
      .store(step.successor, std::memory_order_relaxed);
  known.store(packed(step), std::memory_order_relaxed);
  return step;
}

// Runs the cycles of a word's states in the frontier a region at a time: each region's
// states take its cycle together, and their successors stand side by side in one word of
// the part reached, moved down where the cycle clears the floor button of their word's bits.
void run_word(exploration& x, int worker, std::uint32_t word, std::uint64_t frontier,
              std::uint8_t round) {
  const std::uint32_t part = word / words_per_part;
  const std::uint32_t w = word % words_per_part;
  const std::int32_t floor = state_number::of(part, 0).floor();
  const word_regions& table = regions_of_words();
  const std::size_t key = static_cast<std::size_t>(floor) * word_keys +
                          table.keys[static_cast<std::size_t>(floor) * words_per_part + w];
  for (std::uint32_t at = table.first[key]; at < table.first[key + 1]; ++at) {
    const std::uint64_t states = frontier & table.met[at].states;
    if (states == 0) continue;
    const state_number lowest{word * 64 + static_cast<std::uint32_t>(std::countr_zero(states))};
    const region_step step = step_of_region(x, part, table.met[at].region, lowest);
    if (step.successor == failed_cycle) {
      for (std::uint64_t bits = states; bits != 0; bits &= bits - 1)
        x.note_failure(worker, {word * 64 + static_cast<std::uint32_t>(std::countr_zero(bits))});
      continue;
    }
    const auto count = static_cast<std::uint64_t>(std::popcount(states));
    x.note_rule(worker, step.fired, round, lowest, count);
    if (step.watched != 0) x.note_watches(worker, step.watched, round, lowest, count);
    const std::uint32_t cleared = cleared_by(step.successor, floor);
    std::uint64_t image = states;
    if ((cleared & low_buttons) != 0) {
      const std::uint64_t moved =
          positions_holding(static_cast<unsigned>(std::countr_zero(cleared & low_buttons)));
      image = (states & ~moved) | (states & moved) >> (cleared & low_buttons);
    }
    const std::uint32_t next_part = static_cast<std::uint32_t>(step.successor) >> 3U;
    const std::uint32_t reached = next_part * words_per_part + (w & ~(cleared >> low_bits));
    // Read before written: the workers share these, and a line each writes over and over
    // would pass from core to core.
    const shared_ref<std::uint64_t> visited(x.visited.words[reached]);
    if ((image & ~visited.load(std::memory_order_relaxed)) == 0) continue;
    const std::uint64_t fresh = image & ~visited.fetch_or(image, std::memory_order_relaxed);
    if (fresh == 0) continue;
    x.rounds.note_word(reached, fresh, round);
    if (x.part_dirty[next_part] == 0) x.part_dirty[next_part] = 1;
    if (x.part_reached[next_part] == 0) x.part_reached[next_part] = 1;
  }
}

constexpr std::uint32_t pieces_per_part = 64;
constexpr std::uint32_t words_per_piece = words_per_part / pieces_per_part;

// Runs the cycles of a piece of a part's frontier, the states reached in the round before:
// a state at a time where each state's successor is kept, else a region of a word at a
// time. The states other workers reach meanwhile are of this round, or not noted yet.
void run_piece(exploration& x, int worker, std::uint32_t piece, std::uint8_t round) {
  const std::uint32_t first_word = piece * words_per_piece;
  for (std::uint32_t w = first_word; w < first_word + words_per_piece; ++w) {
    const std::uint64_t reached =
        shared_ref<std::uint64_t>(x.visited.words[w]).load(std::memory_order_relaxed);
    if (reached == 0) continue;
    const std::uint64_t frontier =
        x.rounds.in_round(w, reached, static_cast<std::uint8_t>(round - 1));
    if (frontier == 0) continue;
    if (x.region_steps.count != 0) {
      run_word(x, worker, w, frontier, round);
      continue;
    }
    for (std::uint64_t bits = frontier; bits != 0; bits &= bits - 1)
      run_state(x, worker, {w * 64 + static_cast<std::uint32_t>(std::countr_zero(bits))}, round);
  }
}

// The cycles of a round, run by worker processes that live through all the rounds, so
// that each touches each shared page once in the whole exploration rather than once a
// round. With one job they run here.
struct round_runner {
  exploration& x;
  shared_array<std::uint32_t> pieces{static_cast<std::size_t>(control_parts()) * pieces_per_part};
  shared_array<std::uint32_t> round_and_count{2};  // the round, and the pieces in it
  workers::pool workers;

  explicit round_runner(exploration& e) : x(e) {
    if (x.jobs() <= 1) return;
    workers.start(x.jobs(), [this](int worker) {
      const std::vector<std::uint32_t> all(pieces.data, pieces.data + round_and_count[1]);
      x.share_out(all, worker, [&](std::uint32_t piece) {
        run_piece(x, worker, piece, static_cast<std::uint8_t>(round_and_count[0]));
      });
      return std::string{};  // the round's work is in the memory shared
    });
  }

  void run(const std::vector<std::uint32_t>& list, std::uint8_t round) {
    if (!workers.started()) {
      for (const std::uint32_t piece : list)
        run_piece(x, 0, piece, round);
      return;
    }
    std::copy(list.begin(), list.end(), pieces.data);
    round_and_count[0] = round;
    round_and_count[1] = static_cast<std::uint32_t>(list.size());
    (void)workers.run_round();
  }
};

}  // namespace

std::uint64_t count_states(const exploration& x) {
  std::uint64_t states = 0;
  for (std::uint32_t part = 0; part < control_parts(); ++part) {
    if (x.part_reached[part] == 0) continue;
    for (std::uint32_t w = part * words_per_part; w < (part + 1) * words_per_part; ++w)
      states += static_cast<std::uint64_t>(std::popcount(x.visited.words[w]));
  }
  return states;
}

std::uint64_t reach(exploration& x) {
  round_runner runner(x);
  const state_number initial = number_of(state{});
  x.visited.add(initial);
  x.rounds.note(initial, 0);
  x.part_reached[initial.part()] = 1;
  close_under_presses(x, initial.part(), 0);
  std::vector<std::uint32_t> ready = {initial.part()};  // parts with states to run
  std::uint64_t failures = 0;
  for (int round = 1; !ready.empty(); ++round) {
    if (round > 255) throw exploration_failure{"more than 255 rounds of reaching"};
    x.clear_results();
    // The frontier is shared out in pieces of parts, since a round's new states may
    // crowd into a few parts.
    std::vector<std::uint32_t> pieces;
    for (const std::uint32_t part : ready) {
      for (std::uint32_t piece = 0; piece < pieces_per_part; ++piece)
        pieces.push_back(part * pieces_per_part + piece);
    }
    runner.run(pieces, static_cast<std::uint8_t>(round));
    failures = x.failure_count();
    if (failures > 0 && x.how.stop_at_first_violation) break;
    ready.clear();
    for (std::uint32_t part = 0; part < control_parts(); ++part) {
      if (x.part_dirty[part] != 0) ready.push_back(part);
      x.part_dirty[part] = 0;
    }
    in_threads(x.jobs(), [&](int worker) {
      x.share_out(ready, worker, [&](std::uint32_t part) {
        close_under_presses(x, part, static_cast<std::uint8_t>(round));
      });
    });
    if (x.how.progress != nullptr) x.how.progress("reaching", count_states(x));
  }
  std::vector<std::uint64_t> states_of(control_parts(), 0);
  for (std::uint32_t part = 0; part < control_parts(); ++part) {
    if (x.part_reached[part] == 0) continue;
    x.parts.push_back(part);
    for (std::uint32_t w = part * words_per_part; w < (part + 1) * words_per_part; ++w)
      states_of[part] += static_cast<std::uint64_t>(std::popcount(x.visited.words[w]));
  }
  for (std::uint32_t part = 0; part < control_parts(); ++part)
    x.steps_of_parts.emplace_back(x.successor, x.region_successors, part);
  x.parts_largest_first = x.parts;
  std::stable_sort(x.parts_largest_first.begin(), x.parts_largest_first.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return states_of[a] > states_of[b]; });
  // The rounds take far less by words.
  x.rounds.keep_by_words(x.visited, x.parts);
  return failures;
}

cycle_failure failure_of(controller_step step, state_number t) {
  const state s = state_of(t);
  state after;
  cycle_failure failed;
  controller_package::rule chosen{};
  if (!run_cycle(step, s, after, failed, chosen)) return failed;
  return {check_kind::floor_in_shaft, "the floor left 0 to 6: " + describe(after)};
}

}  // namespace verify
