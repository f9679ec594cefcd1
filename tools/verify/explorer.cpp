#include "explorer.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstring>
#include <optional>
#include <utility>

#include "chains.hpp"
#include "exploration.hpp"
#include "reach.hpp"
#include "rest.hpp"
#include "service.hpp"
#include "sessions.hpp"
#include "workers.hpp"

namespace verify {

void clear_parts(const exploration& x, shared_array<std::uint8_t>& values) {
  std::atomic<std::size_t> taken = 0;
  in_threads(x.jobs(), [&](int /*worker*/) {
    x.take_parts_in_turn(taken, [&](std::uint32_t part) {
      std::memset(&values[static_cast<std::size_t>(part) * part_size], 0, part_size);
    });
  });
}

namespace {

// Collects the states where a check failed, with what failed and the way there.
void collect_failures(const exploration& x, report& result, const char* what,
                      check_kind check = check_kind::run_time) {
  std::vector<state_number> failed;
  for (std::size_t w = 0; w < x.results.count; ++w) {
    result.violation_count += x.results[w].failures;
    const auto kept = std::min<std::size_t>(x.results[w].failures, exploration::kept_failures);
    failed.insert(failed.end(), x.results[w].failed.begin(),
                  x.results[w].failed.begin() + static_cast<std::ptrdiff_t>(kept));
  }
  std::sort(failed.begin(), failed.end(), [&](state_number a, state_number b) {
    return x.round_of(a) != x.round_of(b) ? x.round_of(a) < x.round_of(b) : a < b;
  });
  for (const state_number t : failed) {
    if (result.violations.size() >= exploration::kept_failures) break;
    const cycle_failure found =
        what != nullptr ? cycle_failure{check, what} : failure_of(x.step, t);
    result.violations.push_back({found.check, found.what, t, input_to(x, t)});
  }
}

// A state has a transition for each button not pressed and one without presses. Counted
// a word of states at a time: their buttons are the word's high bits and the bit's place.
std::uint64_t count_transitions(const exploration& x) {
  constexpr std::array<std::uint64_t, 6> places_with = {
      0xAAAAAAAAAAAAAAAAULL, 0xCCCCCCCCCCCCCCCCULL, 0xF0F0F0F0F0F0F0F0ULL,
      0xFF00FF00FF00FF00ULL, 0xFFFF0000FFFF0000ULL, 0xFFFFFFFF00000000ULL};
  std::uint64_t transitions = 0;
  for (const std::uint32_t part : x.parts) {
    for (std::uint32_t w = 0; w < words_per_part; ++w) {
      const std::uint64_t bits = x.visited.words[part * words_per_part + w];
      if (bits == 0) continue;
      const auto states = static_cast<std::uint64_t>(std::popcount(bits));
      std::uint64_t pressed = states * static_cast<std::uint64_t>(std::popcount(w));
      for (const std::uint64_t with : places_with)
        pressed += static_cast<std::uint64_t>(std::popcount(bits & with));
      transitions += states * static_cast<std::uint64_t>(button_count + 1) - pressed;
    }
  }
  return transitions;
}

// Each rule's states and the shortest session that makes it fire.
void rules_of(const exploration& x, report& result) {
  for (std::size_t r = 0; r < result.rules.size(); ++r) {
    rule_service& service = result.rules[r];
    std::uint64_t nearest = 0;
    for (std::size_t w = 0; w < x.rule_results.count; ++w) {
      service.states += x.rule_results[w].states[r];
      nearest = std::max(nearest, x.rule_results[w].nearest[r]);
    }
    if (service.states == 0) continue;
    const state_number t = key_state(nearest);
    // The state was reached after as many cycles as its round; the rule fires in the next.
    service.shortest_session_cycles = x.round_of(t) + 1;
    service.witness = input_to(x, t) + cycles_then_end(1);
  }
  result.watched.assign(std::min(x.how.watches.size(), most_watches), {});
  for (std::size_t w = 0; w < result.watched.size(); ++w) {
    watch_service& service = result.watched[w];
    std::uint64_t nearest = 0;
    for (std::size_t worker = 0; worker < x.watch_results.count; ++worker) {
      service.states += x.watch_results[worker].states.at(w);
      nearest = std::max(nearest, x.watch_results[worker].nearest.at(w));
    }
    if (service.states == 0) continue;
    service.state = key_state(nearest);
    service.shortest_session_cycles = x.round_of(service.state) + 1;
    service.witness = input_to(x, service.state) + cycles_then_end(1);
  }
  result.rules_computed = true;
}

// The states at rest, by floor: each floor's nearest the start, with its session.
void rest_floors(const exploration& x, report& result) {
  std::array<std::uint64_t, floors> nearest{};
  for (const std::uint32_t part : x.parts) {
    const state_number t = state_number::of(part, 0);
    if (!x.visited.test(t) || !x.at_rest(t)) continue;
    const auto f = static_cast<std::size_t>(t.floor());
    nearest.at(f) = std::max(nearest.at(f), worst_key(0, x.round_of(t), t));
  }
  for (std::size_t f = 0; f < nearest.size(); ++f) {
    if (nearest[f] == 0) continue;
    rest_floor& at = result.rest_at.at(f);
    at.reached = true;
    at.state = key_state(nearest[f]);
    at.session = input_to(x, at.state) + cycles_then_end(1);
  }
}

// Sums up the waits of the buttons: the worst of them, and each button that can be kept
// pending for ever as a violation.
void note_waits(report& result) {
  result.worst_wait = 0;
  result.wait_unbounded = false;
  for (int bit = 0; bit < button_count; ++bit) {
    const button_service& service = result.buttons[static_cast<std::size_t>(bit)];
    result.worst_wait = std::max(result.worst_wait, service.worst_wait);
    result.wait_unbounded = result.wait_unbounded || service.unbounded;
    if (service.worst_wait < endless) continue;
    const std::string what =
        service.unbounded ? "a request of " + button_name(bit) + " can wait for ever: " +
                                repeating({{}, service.loop_first_cycle, service.loop_last_cycle}) +
                                " with it pending"
                          : "a request of " + button_name(bit) + " can be kept pending for " +
                                std::to_string(endless) + " cycles or more";
    result.violations.push_back(
        {check_kind::service, what, service.worst_state, service.endless_session});
    ++result.violation_count;
  }
}

}  // namespace

memory_figures memory_needed(int jobs, bool every_state) {
  constexpr std::uint64_t mib = 1U << 20U;
  // Per state: the set of states reached, and its round and a figure; its successor too where
  // the cycles are taken a state at a time, else the step of each region and the two sets
  // the waits are worked out on a layer at a time. While reaching, the round takes four
  // bits, and a byte beside them where it is a late one; after, far less, a byte a word of
  // them mostly. A figure of the layers is kept for half the states, in four bits and,
  // far from its word's first, a byte. The waits without presses of three buttons at
  // once, six sets, come before any figure is written.
  const std::uint64_t bits_per_state =
      every_state ? 1 + (4 + 8) + 8 * (2 + 1) : 1 + (4 + 8) + 8 / 2 + 2;
  const std::uint64_t region_table =
      every_state ? 0 : std::uint64_t{control_parts()} * regions * (8 + 2);
  // The program itself, the smaller arrays and the threads' stacks.
  constexpr std::uint64_t base = 16 * mib;
  constexpr std::uint64_t per_thread = 8 * mib;
  const auto threads = static_cast<std::uint64_t>(std::max(jobs, 1) - 1);
  // Every state is mapped; only the control parts the elevator reaches are touched, which
  // are as many as the rules followed let it reach: at most all of them.
  const std::uint64_t mapped =
      std::uint64_t{state_numbers()} * bits_per_state / 8 + region_table + base;
  return {mapped, mapped + threads * per_thread};
}

report explore(controller_step step, const options& how) {
  report result;
  result.rules.resize(controller_package::rules().size());
  exploration x(step, how);
  const std::uint64_t failures = reach(x);
  result.states = count_states(x);
  result.transitions = count_transitions(x);
  if (failures == 0) rules_of(x, result);
  if (failures > 0) {
    collect_failures(x, result, nullptr);
    if (how.stop_at_first_violation) result.violations.resize(1);
    return result;
  }
  // Where the cycles are known by their regions, the way to rest and the waits go a layer
  // at a time on sets of states.
  std::optional<set_cycles> cycles;
  if (waits_in_layers(x) && (how.compute_rest || how.compute_wait)) {
    // Where the buttons wait one at a time, their figures take their room first, before
    // the sets of the way to rest: the room that reaching leaves behind then holds both,
    // in the browser, where a room once taken stays taken.
    if (how.compute_wait && buttons_at_once(x.jobs()) == 1) {
      for (const std::uint32_t part : x.parts)
        x.worst_waits.clear_part(part);
    }
    cycles.emplace(x);
  }
  if (!how.compute_rest) return result;
  if (how.progress != nullptr) how.progress("resting", result.states);
  if (cycles) {
    rest_in_layers(x, *cycles, result);
  } else {
    rest(x, result);
  }
  collect_failures(x, result, "no rest within 250 cycles without presses", check_kind::rest);
  // A state that does not come to rest is shown by the loop its cycles come back to.
  for (violation& v : result.violations) {
    const lasso loop = loop_from(x, v.state, v.session, 0);
    if (loop.first_cycle == 0) continue;
    v.what = "no rest without presses: " + repeating(loop);
    v.session = loop.session;
  }
  if (!result.violations.empty()) return result;
  result.rest_computed = true;
  result.rest_witness = input_to(x, result.worst_rest_state) + cycles_then_end(result.worst_rest);
  rest_floors(x, result);
  if (!how.compute_wait) return result;

  service_ground ground = ground_of_service(x, std::move(cycles));
  if (ground.cycles && buttons_at_once(x.jobs()) > 1) {
    if (how.progress != nullptr) how.progress("waiting without presses", result.states);
    ground.without_presses = worst_waits_without_presses(x, *ground.cycles, how.waits_asked);
  }
  for (int bit = 0; bit < button_count; ++bit) {
    if ((how.waits_asked >> static_cast<unsigned>(bit) & 1U) == 0) continue;
    if (how.progress != nullptr)
      how.progress(("waiting for " + button_name(bit)).c_str(), result.states);
    serve(x, bit, result, ground);
  }
  note_waits(result);
  result.wait_computed = true;
  return result;
}

}  // namespace verify
