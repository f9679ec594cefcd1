#include "explorer.hpp"

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <thread>

#include "actors/elevator_package.hpp"
#include "console/console.hpp"
#include "control/controller_package.hpp"
#include "model/elevator.hpp"
#include "model/floor_package.hpp"

namespace verify {

namespace {

using direction_package::direction_type;
using door_package::door_type;
using motor_package::motor_type;

constexpr std::uint32_t all_buttons = part_size - 1;
constexpr std::int32_t top_floor = floor_package::top_floor;

// Calls visit(buttons) for every button set, in increasing order, that holds the bit.
template <typename Visit>
void for_each_set_with(std::uint32_t bit, Visit visit) {
  for (std::uint32_t buttons = bit; buttons < part_size; buttons = (buttons + 1) | bit)
    visit(buttons);
}

// The buttons of a floor: its floor button and its landing buttons.
constexpr std::uint32_t buttons_at(std::int32_t f) {
  return button_bit(button_kind::floor, f) | button_bit(button_kind::up, f) |
         button_bit(button_kind::down, f);
}

// The buttons an opening door clears at floor f going up, and going down.
constexpr std::uint32_t served_going_up(std::int32_t f) {
  return button_bit(button_kind::floor, f) | button_bit(button_kind::up, f);
}
constexpr std::uint32_t served_going_down(std::int32_t f) {
  return button_bit(button_kind::floor, f) | button_bit(button_kind::down, f);
}

// A control part is numbered ((floor * 2 + direction) * 3 + motor) * 3 + door, times 2,
// plus the flag (number_of); the floor and the motor of a state straight from its number.
constexpr std::uint32_t parts_per_floor = 2 * 3 * 3 * 2;
constexpr std::int32_t floor_of(std::uint32_t t) {
  return static_cast<std::int32_t>(t / part_size / parts_per_floor);
}
constexpr bool is_stopped(std::uint32_t t) {
  return static_cast<motor_type>(t / part_size / 6 % 3) == motor_type::STOPPED;
}
constexpr bool is_at_rest(std::uint32_t t) {
  return t % part_size == 0 && is_stopped(t) &&
         static_cast<door_type>(t / part_size / 2 % 3) == door_type::CLOSED;
}
// The buttons the panel may press in a state's part: all but those of the floor where
// the stopped cabin stands.
constexpr std::uint32_t allowed_presses(std::uint32_t t) {
  return is_stopped(t) ? all_buttons & ~buttons_at(floor_of(t)) : all_buttons;
}

state stored() {
  state s{elevator::floor,
          elevator::direction,
          elevator::motor,
          elevator::door,
          controller_package::door_closing,
          0};
  for (std::int32_t f = 0; f <= top_floor; ++f) {
    if (f >= button_package::floor_buttons_array_type::first && elevator::floor_buttons_array.at(f))
      s.buttons |= button_bit(button_kind::floor, f);
    if (f <= button_package::up_buttons_array_type::last && elevator::up_buttons_array.at(f))
      s.buttons |= button_bit(button_kind::up, f);
    if (f >= button_package::down_buttons_array_type::first && elevator::down_buttons_array.at(f))
      s.buttons |= button_bit(button_kind::down, f);
  }
  return s;
}

// The buttons take no part in the invariants.
bool invariants_hold(const state& s) {
  return elevator::invariants(s.floor, s.direction, s.motor, s.door, elevator::floor_buttons_array,
                              elevator::up_buttons_array, elevator::down_buttons_array);
}

bool is_running(motor_type motor) {
  return motor != motor_type::STOPPED;
}

bool at_rest(const state& s) {
  return s.motor == motor_type::STOPPED && s.door == door_type::CLOSED && s.buttons == 0;
}

// True when the change from before to after is the effect of at most one direction,
// motor or door event: one of the three changed, and only a door that opens cleared
// buttons, those of its floor for one direction.
bool is_at_most_one_event(const state& before, const state& after) {
  const int changed = (before.direction != after.direction ? 1 : 0) +
                      (before.motor != after.motor ? 1 : 0) + (before.door != after.door ? 1 : 0);
  if (changed > 1 || before.floor != after.floor) return false;
  if ((after.buttons & ~before.buttons) != 0) return false;  // nothing is pressed by a step
  const std::uint32_t cleared = before.buttons & ~after.buttons;
  if (cleared == 0) return true;
  if (before.door == after.door || after.door == door_type::CLOSED) return false;
  return (cleared & ~served_going_up(before.floor)) == 0 ||
         (cleared & ~served_going_down(before.floor)) == 0;
}
// One cycle without presses from `before`: the controller step and the cabin step, with
// every check on the way. Gives the state after, or the first violation.
bool run_cycle(controller_step step, const state& before, state& after, std::string& what) {
  if (!invariants_hold(before)) {
    what = "the invariants do not hold at the start of a cycle";
    return false;
  }
  try {
    load(before);
    step();
    const state controlled = stored();
    if (!is_at_most_one_event(before, controlled)) {
      what = "a controller step did more than one event: " + describe(controlled);
      return false;
    }
    if (is_running(before.motor) &&
        (controlled.direction != before.direction || controlled.door != before.door)) {
      what = "the direction or the door changed while the motor ran: " + describe(controlled);
      return false;
    }
    if (!invariants_hold(controlled)) {
      what = "the invariants do not hold after the controller step: " + describe(controlled);
      return false;
    }
    elevator_package::cabin();  // the controlled state is still loaded
    after = stored();
    state unmoved = after;
    unmoved.floor = controlled.floor;
    const std::int32_t moved = after.floor - controlled.floor;
    if (number_of(unmoved) != number_of(controlled) || moved < -1 || moved > 1) {
      what = "a cabin step did more than one move: " + describe(after);
      return false;
    }
    if (!invariants_hold(after)) {
      what = "the invariants do not hold after the cabin step: " + describe(after);
      return false;
    }
  } catch (const console::error& failure) {
    what = std::string("a run-time check failed: ") + console::name(failure.kind).data() + " : " +
           failure.message.data();
    return false;
  }
  return true;
}

// --- Memory shared by the worker processes ---------------------------------------------
//
// Every array is numbered like the states, and mapped without reserving it: only the
// pages of the control parts the elevator reaches are ever touched.

template <typename T>
struct shared_array {
  T* data = nullptr;
  std::size_t count = 0;
  explicit shared_array(std::size_t n) : count(n) {
    void* memory = ::mmap(nullptr, n * sizeof(T), PROT_READ | PROT_WRITE,
                          MAP_SHARED | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (memory == MAP_FAILED) throw std::bad_alloc();
    data = static_cast<T*>(memory);
  }
  shared_array(const shared_array&) = delete;
  shared_array& operator=(const shared_array&) = delete;
  ~shared_array() { release(); }
  void release() {
    if (data != nullptr) ::munmap(data, count * sizeof(T));
    data = nullptr;
  }
  T& operator[](std::size_t index) { return data[index]; }
  const T& operator[](std::size_t index) const { return data[index]; }
};

// A set of states as bits.
struct state_set {
  shared_array<std::uint64_t> words{state_numbers / 64};
  [[nodiscard]] bool test(std::uint32_t n) const {
    auto& word = const_cast<std::uint64_t&>(words[n / 64]);  // NOLINT: read as it is written
    return ((std::atomic_ref<std::uint64_t>(word).load(std::memory_order_relaxed) >> (n % 64)) &
            1U) != 0;
  }
  // Adds the state; true when it was not there yet.
  bool add(std::uint32_t n) {
    const std::uint64_t bit = std::uint64_t{1} << (n % 64);
    return (std::atomic_ref<std::uint64_t>(words[n / 64]).fetch_or(bit, std::memory_order_relaxed) &
            bit) == 0;
  }
};

constexpr std::uint32_t words_per_part = part_size / 64;

// Calls visit(number) for every state of the part in the set.
template <typename Visit>
void for_each_in_part(const state_set& set, std::uint32_t part, Visit visit) {
  const std::uint32_t first_word = part * words_per_part;
  for (std::uint32_t w = first_word; w < first_word + words_per_part; ++w) {
    for (std::uint64_t bits = set.words[w]; bits != 0; bits &= bits - 1)
      visit(w * 64 + static_cast<std::uint32_t>(std::countr_zero(bits)));
  }
}

// The state after a cycle without presses, kept as the control part it reaches and the
// buttons of its floor it cleared: successor[t] for every state t expanded.
constexpr std::uint16_t failed_cycle = 0xFFFF;
std::uint16_t successor_code(const state& before, std::uint32_t after) {
  const std::uint32_t cleared = before.buttons & ~after & all_buttons;
  std::uint16_t local = 0;
  if ((cleared & button_bit(button_kind::floor, before.floor)) != 0) local |= 1U;
  if ((cleared & button_bit(button_kind::up, before.floor)) != 0) local |= 2U;
  if ((cleared & button_bit(button_kind::down, before.floor)) != 0) local |= 4U;
  return static_cast<std::uint16_t>((after / part_size) << 3U | local);
}
std::uint32_t successor_of(std::uint32_t t, std::uint16_t code) {
  const std::int32_t f = floor_of(t);
  std::uint32_t cleared = 0;
  if ((code & 1U) != 0) cleared |= button_bit(button_kind::floor, f);
  if ((code & 2U) != 0) cleared |= button_bit(button_kind::up, f);
  if ((code & 4U) != 0) cleared |= button_bit(button_kind::down, f);
  return (static_cast<std::uint32_t>(code) >> 3U) * part_size + (t % part_size & ~cleared);
}

// Thrown when a worker process did not finish its task.
struct worker_failure {};

// Runs task(worker) in `jobs` threads and waits for them all. Only for work that runs
// none of the program's code, whose modules keep their state in one place.
template <typename Task>
void in_threads(int jobs, Task task) {
  std::vector<std::thread> threads;
  for (int worker = 1; worker < jobs; ++worker)
    threads.emplace_back([&task, worker] { task(worker); });
  task(0);
  for (std::thread& thread : threads)
    thread.join();
}

// The exploration's arrays and what the workers hand back.
struct exploration {
  controller_step step;
  const options& how;
  state_set visited;
  state_set expanded;
  state_set frontier;
  shared_array<std::uint8_t> level{state_numbers};  // the round in which a state was reached
  shared_array<std::uint16_t> successor{state_numbers};
  // A figure per state, worked out one after the other: the distance to rest, then for
  // each button its wait without presses, then the worst wait above the state.
  shared_array<std::uint8_t> figure{state_numbers};
  shared_array<std::uint8_t> part_reached{control_parts};
  shared_array<std::uint8_t> part_dirty{control_parts};
  shared_array<std::uint8_t> part_changed{control_parts};
  // Per worker: a counter and the states where a check failed (the first few).
  static constexpr std::size_t kept_failures = 64;
  struct worker_result {
    std::uint64_t count;
    std::uint64_t value;
    std::uint32_t best;
    std::uint32_t failures;
    std::array<std::uint32_t, kept_failures> failed;
  };
  shared_array<worker_result> results;
  std::vector<std::uint32_t> parts;  // the control parts reached, once reaching is done

  exploration(controller_step s, const options& h)
      : step(s), how(h), results(static_cast<std::size_t>(std::max(h.jobs, 1))) {}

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
  void note_failure(int worker, std::uint32_t t) {
    worker_result& mine = results[static_cast<std::size_t>(worker)];
    if (mine.failures < kept_failures) mine.failed[mine.failures] = t;
    ++mine.failures;
  }
  // The parts this worker takes of the given list.
  template <typename Visit>
  void share_out(const std::vector<std::uint32_t>& list, int worker, Visit visit) const {
    const auto jobs = static_cast<std::size_t>(std::max(how.jobs, 1));
    for (std::size_t index = static_cast<std::size_t>(worker); index < list.size(); index += jobs)
      visit(list[index]);
  }
};

// --- Reach: every state from the initial one, a round per cycle ----------------------
//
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
    for (std::uint64_t bits = added; bits != 0; bits &= bits - 1) {
      x.level[(part * words_per_part + w) * 64 +
              static_cast<std::uint32_t>(std::countr_zero(bits))] = round;
    }
    // The states of this round are the next round's to run.
    x.frontier.words[part * words_per_part + w] =
        words[w] & ~x.expanded.words[part * words_per_part + w];
    x.expanded.words[part * words_per_part + w] |= words[w];
  }
}

void run_state(exploration& x, int worker, std::uint32_t t, std::uint8_t round) {
  const state s = state_of(t);
  state after;
  std::string what;
  if (!run_cycle(x.step, s, after, what) || after.floor < 0 || after.floor > top_floor) {
    x.successor[t] = failed_cycle;
    x.note_failure(worker, t);
    return;
  }
  const std::uint32_t reached = number_of(after);
  if (at_rest(s) && reached != t) {
    x.successor[t] = failed_cycle;
    x.note_failure(worker, t);
    return;
  }
  x.successor[t] = successor_code(s, reached);
  if (x.visited.add(reached)) {
    x.level[reached] = round;
    x.part_dirty[reached / part_size] = 1;
    x.part_reached[reached / part_size] = 1;
  }
}

constexpr std::uint32_t pieces_per_part = 64;

std::uint64_t count_states(const exploration& x) {
  std::uint64_t states = 0;
  for (std::uint32_t part = 0; part < control_parts; ++part) {
    if (x.part_reached[part] == 0) continue;
    for (std::uint32_t w = part * words_per_part; w < (part + 1) * words_per_part; ++w)
      states += static_cast<std::uint64_t>(std::popcount(x.visited.words[w]));
  }
  return states;
}

// Runs the cycles of a piece of a part's frontier.
void run_piece(exploration& x, int worker, std::uint32_t piece, std::uint8_t round) {
  const std::uint32_t first_word = piece * (words_per_part / pieces_per_part);
  for (std::uint32_t w = first_word; w < first_word + words_per_part / pieces_per_part; ++w) {
    for (std::uint64_t bits = x.frontier.words[w]; bits != 0; bits &= bits - 1)
      run_state(x, worker, w * 64 + static_cast<std::uint32_t>(std::countr_zero(bits)), round);
  }
}

// Worker processes that live through the rounds of reaching: each runs the cycles of its
// share of a round's pieces when told to, and so touches each shared page once in the
// whole exploration rather than once a round. Each has the program's modules to itself.
struct cycle_workers {
  exploration& x;
  shared_array<std::uint32_t> pieces{static_cast<std::size_t>(control_parts) * pieces_per_part};
  shared_array<std::uint32_t> round_piece_count{2};  // the round, and the pieces in it
  std::vector<pid_t> processes;
  std::vector<int> orders;   // a byte each round; end of file to stop
  std::vector<int> reports;  // a byte each round when done

  explicit cycle_workers(exploration& e) : x(e) {
    if (x.how.jobs <= 1) return;
    for (int worker = 0; worker < x.how.jobs; ++worker) {
      std::array<int, 2> order{};
      std::array<int, 2> report{};
      if (::pipe(order.data()) != 0 || ::pipe(report.data()) != 0) throw worker_failure{};
      const pid_t pid = ::fork();
      if (pid < 0) throw worker_failure{};
      if (pid == 0) {
        ::close(order[1]);
        ::close(report[0]);
        for (const int earlier : orders)
          ::close(earlier);
        serve_rounds(worker, order[0], report[1]);
      }
      ::close(order[0]);
      ::close(report[1]);
      processes.push_back(pid);
      orders.push_back(order[1]);
      reports.push_back(report[0]);
    }
  }
  cycle_workers(const cycle_workers&) = delete;
  cycle_workers& operator=(const cycle_workers&) = delete;
  ~cycle_workers() {
    for (const int order : orders)
      ::close(order);
    for (const int report : reports)
      ::close(report);
    for (const pid_t pid : processes) {
      int status = 0;
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }
  }

  [[noreturn]] void serve_rounds(int worker, int order, int report) {
    char byte = 0;
    int status = 0;
    try {
      while (::read(order, &byte, 1) == 1) {
        const std::vector<std::uint32_t> mine(pieces.data, pieces.data + round_piece_count[1]);
        x.share_out(mine, worker, [&](std::uint32_t piece) {
          run_piece(x, worker, piece, static_cast<std::uint8_t>(round_piece_count[0]));
        });
        if (::write(report, &byte, 1) != 1) break;
      }
    } catch (...) {
      status = 3;
    }
    ::_exit(status);
  }

  void run(const std::vector<std::uint32_t>& list, std::uint8_t round) {
    if (processes.empty()) {
      for (const std::uint32_t piece : list)
        run_piece(x, 0, piece, round);
      return;
    }
    std::copy(list.begin(), list.end(), pieces.data);
    round_piece_count[0] = round;
    round_piece_count[1] = static_cast<std::uint32_t>(list.size());
    const char byte = 1;
    for (const int order : orders) {
      if (::write(order, &byte, 1) != 1) throw worker_failure{};
    }
    for (const int report : reports) {
      char done = 0;
      if (::read(report, &done, 1) != 1) throw worker_failure{};
    }
  }
};

std::uint64_t reach(exploration& x) {
  cycle_workers workers(x);
  const std::uint32_t initial = number_of(state{});
  x.visited.add(initial);
  x.part_reached[initial / part_size] = 1;
  close_under_presses(x, initial / part_size, 0);
  std::vector<std::uint32_t> ready = {initial / part_size};  // parts with states to run
  std::uint64_t failures = 0;
  for (int round = 1; !ready.empty(); ++round) {
    if (round > 255) throw worker_failure{};
    x.clear_results();
    // The frontier is shared out in pieces of parts, since a round's new states may
    // crowd into a few parts.
    std::vector<std::uint32_t> pieces;
    for (const std::uint32_t part : ready) {
      for (std::uint32_t piece = 0; piece < pieces_per_part; ++piece)
        pieces.push_back(part * pieces_per_part + piece);
    }
    workers.run(pieces, static_cast<std::uint8_t>(round));
    failures = 0;
    for (std::size_t w = 0; w < x.results.count; ++w)
      failures += x.results[w].failures;
    if (failures > 0 && x.how.stop_at_first_violation) break;
    ready.clear();
    for (std::uint32_t part = 0; part < control_parts; ++part) {
      if (x.part_dirty[part] != 0) ready.push_back(part);
      x.part_dirty[part] = 0;
    }
    in_threads(x.how.jobs, [&](int worker) {
      x.share_out(ready, worker, [&](std::uint32_t part) {
        close_under_presses(x, part, static_cast<std::uint8_t>(round));
      });
    });
    if (x.how.progress != nullptr) x.how.progress("reaching", count_states(x));
  }
  for (std::uint32_t part = 0; part < control_parts; ++part) {
    if (x.part_reached[part] != 0) x.parts.push_back(part);
  }
  // What was run when is not needed any more.
  x.expanded.words.release();
  x.frontier.words.release();
  return failures;
}

// Why the cycle from a state failed its checks, as the report says it.
std::string failure_of(controller_step step, std::uint32_t t) {
  const state s = state_of(t);
  state after;
  std::string what;
  if (!run_cycle(step, s, after, what)) return what;
  if (after.floor < 0 || after.floor > top_floor)
    return "the floor left 0 to 6: " + describe(after);
  return "a state at rest does not stay at rest";
}

// --- Rest: cycles without presses until motor, door and buttons rest ------------------

constexpr int longest_chain = 250;
constexpr std::uint8_t endless = 250;

// Cycles to rest from t without presses, or -1 past the longest chain; the figures keep
// each distance found, plus one, for the chains that pass through it.
int rest_distance(exploration& x, std::uint32_t start) {
  std::array<std::uint32_t, longest_chain> chain;  // NOLINT: filled as it is walked
  std::size_t length = 0;
  std::uint32_t at = start;
  int known = -1;
  while (length < chain.size()) {
    if (is_at_rest(at)) {
      known = 0;
      break;
    }
    const std::uint8_t memo =
        std::atomic_ref<std::uint8_t>(x.figure[at]).load(std::memory_order_relaxed);
    if (memo != 0) {
      known = memo - 1;
      break;
    }
    chain[length++] = at;
    at = successor_of(at, x.successor[at]);
  }
  if (known < 0) return -1;
  while (length > 0) {
    ++known;
    std::atomic_ref<std::uint8_t>(x.figure[chain[--length]])
        .store(static_cast<std::uint8_t>(known + 1), std::memory_order_relaxed);
  }
  return known;
}

// The worst case of a per-state figure: the largest, at the state nearest the start
// (the lowest round, then the lowest number). Packed so that a plain maximum finds it.
std::uint64_t worst_key(int value, std::uint8_t round, std::uint32_t t) {
  return static_cast<std::uint64_t>(value) << 40U |
         static_cast<std::uint64_t>(255U - round) << 32U | (0xFFFFFFFFULL - t);
}
int key_value(std::uint64_t key) {
  return static_cast<int>(key >> 40U);
}
std::uint32_t key_state(std::uint64_t key) {
  return static_cast<std::uint32_t>(0xFFFFFFFFULL - (key & 0xFFFFFFFFULL));
}

std::uint64_t merged_worst(const exploration& x) {
  std::uint64_t worst = 0;
  for (std::size_t w = 0; w < x.results.count; ++w)
    worst = std::max(worst, x.results[w].value);
  return worst;
}

void rest(exploration& x, report& result) {
  x.clear_results();
  x.clear_failures();
  in_threads(x.how.jobs, [&](int worker) {
    auto& mine = x.results[static_cast<std::size_t>(worker)];
    x.share_out(x.parts, worker, [&](std::uint32_t part) {
      for_each_in_part(x.visited, part, [&](std::uint32_t t) {
        const int distance = rest_distance(x, t);
        if (distance < 0) {
          x.note_failure(worker, t);
          return;
        }
        mine.value = std::max(mine.value, worst_key(distance, x.level[t], t));
      });
    });
  });
  const std::uint64_t worst = merged_worst(x);
  result.worst_rest = key_value(worst);
  result.worst_rest_state = key_state(worst);
}

// Sets the array to zero over the parts reached, and nowhere else, so that the parts
// the elevator never reaches stay untouched.
void clear_parts(const exploration& x, shared_array<std::uint8_t>& values) {
  for (const std::uint32_t part : x.parts)
    std::memset(&values[static_cast<std::size_t>(part) * part_size], 0, part_size);
}

// --- Service: how long each button can stay pressed -----------------------------------
//
// At the start of each cycle the panel may press any buttons but those of the floor
// where the cabin stands while its motor is stopped. For a pressed button b, wait(t)
// counts the cycles from the state t up to and including the one whose controller step
// clears b, whatever the panel presses meanwhile:
//   wait(t) = 1                                  when the step from t clears b,
//           = 1 + max over presses P of wait(u + P)   with u the state after it.
// above(u) holds that maximum over the allowed presses, found for a whole part at once
// by passing the maximum down along each allowed button. The waits are found by
// iterating the equation from below, starting from the waits under one way of pressing
// (every allowed button, every cycle); each round can only raise them, and they settle
// at the exact waits unless a request can be kept pending for ever, when they grow
// without end. A part is worked again only when a part its cycles lead to changed.

// Passes the maximum down from each button set to the sets below it along the buttons.
void spread_maximum(std::uint8_t* values, std::uint32_t buttons) {
  for (unsigned bit = 0; bit < static_cast<unsigned>(button_count); ++bit) {
    const std::uint32_t step = 1U << bit;
    if ((buttons & step) == 0) continue;
    for (std::uint32_t base = 0; base < part_size; base += 2 * step) {
      for (std::uint32_t low = base; low < base + step; ++low)
        values[low] = std::max(values[low], values[low + step]);
    }
  }
}

// The state with every allowed button pressed as well.
std::uint32_t with_all_allowed(std::uint32_t t) {
  return t | allowed_presses(t);
}

std::uint8_t capped(int cycles) {
  return static_cast<std::uint8_t>(std::min<int>(endless, cycles));
}

std::uint8_t load(const shared_array<std::uint8_t>& values, std::uint32_t t) {
  auto& value = const_cast<std::uint8_t&>(values[t]);  // NOLINT: read as it is written
  return std::atomic_ref<std::uint8_t>(value).load(std::memory_order_relaxed);
}

// Cycles until the step clears b when every allowed button is pressed every cycle. A
// state with every allowed button pressed is its part and the buttons of its floor.
struct full_pressing {
  const exploration& x;
  std::uint32_t b;
  std::vector<std::uint8_t> known = std::vector<std::uint8_t>(std::size_t{control_parts} * 8U, 0);
  static std::size_t slot(std::uint32_t full) {
    const std::int32_t f = floor_of(full);
    const std::uint32_t buttons = full % part_size;
    const std::size_t own = ((buttons & button_bit(button_kind::floor, f)) != 0 ? 1U : 0U) |
                            ((buttons & button_bit(button_kind::up, f)) != 0 ? 2U : 0U) |
                            ((buttons & button_bit(button_kind::down, f)) != 0 ? 4U : 0U);
    return std::size_t{full / part_size} * 8U + own;
  }
  std::uint8_t wait_from(std::uint32_t full) {
    std::uint8_t& memo = known[slot(full)];
    if (memo != 0) return memo;
    std::uint8_t cycles = 0;
    for (std::uint32_t at = full; cycles < endless;
         at = with_all_allowed(successor_of(at, x.successor[at]))) {
      ++cycles;
      if ((successor_of(at, x.successor[at]) & b) == 0) break;
    }
    return memo = cycles;
  }
};

// The wait from t, with the figures above as they stand.
std::uint8_t wait_from(const exploration& x, std::uint32_t t, std::uint32_t b) {
  const std::uint32_t after = successor_of(t, x.successor[t]);
  return (after & b) == 0 ? 1 : capped(1 + load(x.figure, after));
}

// A state in which b has just been pressed: b may be pressed there, and the state
// without it was reached.
bool just_pressed(const exploration& x, std::uint32_t t, std::uint32_t b) {
  return (allowed_presses(t) & b) != 0 && x.visited.test(t & ~b);
}

// Makes each figure the worst wait of the button above the state, from the waits under
// full pressing upwards.
void settle_waits(exploration& x, std::uint32_t b, const std::vector<std::uint8_t>& links) {
  clear_parts(x, x.figure);
  std::vector<std::uint8_t> changed_before(control_parts, 1);
  for (bool first = true;; first = false) {
    std::memset(x.part_changed.data, 0, control_parts);
    in_threads(x.how.jobs, [&](int worker) {
      std::vector<std::uint8_t> local(part_size);
      full_pressing full{x, b};
      x.share_out(x.parts, worker, [&](std::uint32_t part) {
        bool needed = first;
        for (std::uint32_t next = 0; next < control_parts && !needed; ++next)
          needed = links[part * control_parts + next] != 0 && changed_before[next] != 0;
        if (!needed) return;
        std::fill(local.begin(), local.end(), 0);
        const std::uint32_t base = part * part_size;
        for_each_set_with(b, [&](std::uint32_t buttons) {
          const std::uint32_t t = base + buttons;
          if (!x.visited.test(t)) return;
          const std::uint32_t after = successor_of(t, x.successor[t]);
          if ((after & b) == 0) {
            local[buttons] = 1;
          } else {
            local[buttons] = first ? capped(1 + full.wait_from(with_all_allowed(after)))
                                   : capped(1 + load(x.figure, after));
          }
        });
        spread_maximum(local.data(), allowed_presses(base) & ~b);
        bool raised = false;
        for (std::uint32_t buttons = 0; buttons < part_size; ++buttons) {
          if (local[buttons] > load(x.figure, base + buttons)) {
            std::atomic_ref<std::uint8_t>(x.figure[base + buttons])
                .store(local[buttons], std::memory_order_relaxed);
            raised = true;
          }
        }
        if (raised) {
          std::atomic_ref<std::uint8_t>(x.part_changed[part]).store(1, std::memory_order_relaxed);
        }
      });
    });
    std::copy(x.part_changed.data, x.part_changed.data + control_parts, changed_before.begin());
    if (std::none_of(changed_before.begin(), changed_before.end(),
                     [](std::uint8_t c) { return c != 0; }))
      break;
  }
}

// Cycles b stays pressed from t when nothing more is pressed; the figures keep each count
// found, plus one.
int wait_without_presses(exploration& x, std::uint32_t start, std::uint32_t b) {
  std::array<std::uint32_t, longest_chain> chain;  // NOLINT: filled as it is walked
  std::size_t length = 0;
  int known = 0;
  for (std::uint32_t at = start; length < chain.size();) {
    const std::uint8_t memo = load(x.figure, at);
    if (memo != 0) {
      known = memo - 1;
      break;
    }
    chain[length++] = at;
    const std::uint32_t after = successor_of(at, x.successor[at]);
    if ((after & b) == 0) break;
    at = after;
  }
  while (length > 0) {
    ++known;
    std::atomic_ref<std::uint8_t>(x.figure[chain[--length]])
        .store(static_cast<std::uint8_t>(known + 1), std::memory_order_relaxed);
  }
  return known;
}

// --- Sessions: the way from the start to a state, as the panel's input ----------------

std::string press_input(int bit) {
  const button b = button_of(bit);
  const char selection = b.kind == button_kind::floor ? 'f' : b.kind == button_kind::up ? 'u' : 'd';
  return std::string(1, selection) + "\n" + std::to_string(b.floor) + "\n";
}

const std::string next_cycle = "e\ny\n";  // the cycle runs, and the next one begins
const std::string last_cycle = "e\nn\n";  // the cycle runs, and the run ends

// The input from the program's start to the state, whose panel then waits for more:
// found backwards through the rounds. Within a round a state is reached by presses from
// one with fewer buttons; the fewest of a round were reached by the cycle of a state of
// the round before.
std::string input_to(const exploration& x, std::uint32_t target) {
  std::vector<std::string> steps;  // backwards
  std::uint32_t at = target;
  for (;;) {
    const std::uint8_t round = x.level[at];
    for (bool fewer = true; fewer;) {
      fewer = false;
      for (std::uint32_t bits = at % part_size; bits != 0; bits &= bits - 1) {
        const auto bit = static_cast<unsigned>(std::countr_zero(bits));
        const std::uint32_t before = at & ~(1U << bit);
        if (x.visited.test(before) && x.level[before] == round) {
          steps.push_back(press_input(static_cast<int>(bit)));
          at = before;
          fewer = true;
          break;
        }
      }
    }
    if (round == 0) break;
    // A state of the round before whose cycle leads here: its buttons are these and
    // perhaps some of its own floor's, which its door cleared.
    bool found = false;
    for (std::uint32_t part = 0; part < control_parts && !found; ++part) {
      if (x.part_reached[part] == 0) continue;
      const std::int32_t f = floor_of(part * part_size);
      const std::uint32_t own = buttons_at(f);
      for (std::uint32_t extra = own;; extra = (extra - 1) & own) {
        const std::uint32_t before = part * part_size + (at % part_size | extra);
        if (x.visited.test(before) && x.level[before] + 1 == round &&
            x.successor[before] != failed_cycle &&
            successor_of(before, x.successor[before]) == at) {
          steps.push_back(next_cycle);
          at = before;
          found = true;
          break;
        }
        if (extra == 0) break;
      }
    }
    if (!found) throw worker_failure{};
  }
  std::string input;
  for (auto step = steps.rbegin(); step != steps.rend(); ++step)
    input += *step;
  return input;
}

// From the state where b has just been pressed: the presses that keep b waiting
// longest, cycle after cycle, until the cycle that clears it; then n.
std::string worst_wait_input(const exploration& x, std::uint32_t t, std::uint32_t b) {
  std::string input;
  for (std::uint32_t at = t;;) {
    const std::uint32_t after = successor_of(at, x.successor[at]);
    if ((after & b) == 0) return input + last_cycle;
    input += next_cycle;
    // Press, one button at a time, towards the set above that waits longest.
    const std::uint32_t allowed = allowed_presses(after) & ~b;
    at = after;
    while (wait_from(x, at, b) < load(x.figure, at)) {
      for (std::uint32_t bits = allowed & ~at; bits != 0; bits &= bits - 1) {
        const auto bit = static_cast<unsigned>(std::countr_zero(bits));
        if (load(x.figure, at | 1U << bit) == load(x.figure, at)) {
          input += press_input(static_cast<int>(bit));
          at |= 1U << bit;
          break;
        }
      }
    }
  }
}

// The largest of worst(t) over the reached states in which b has just been pressed, the
// states shared out over the workers.
template <typename worst_of>
std::uint64_t worst_over_presses(exploration& x, std::uint32_t b, worst_of worst) {
  x.clear_results();
  in_threads(x.how.jobs, [&](int worker) {
    auto& mine = x.results[static_cast<std::size_t>(worker)];
    x.share_out(x.parts, worker, [&](std::uint32_t part) {
      for_each_set_with(b, [&](std::uint32_t buttons) {
        const std::uint32_t t = part * part_size + buttons;
        if (x.visited.test(t) && just_pressed(x, t, b)) mine.value = std::max(mine.value, worst(t));
      });
    });
  });
  return merged_worst(x);
}

void serve(exploration& x, int bit, report& result, const std::vector<std::uint8_t>& links) {
  const std::uint32_t b = 1U << static_cast<unsigned>(bit);
  button_service& service = result.buttons[static_cast<std::size_t>(bit)];

  // Without presses.
  clear_parts(x, x.figure);
  service.without_presses = static_cast<int>(worst_over_presses(x, b, [&](std::uint32_t t) {
    return static_cast<std::uint64_t>(wait_without_presses(x, t, b));
  }));

  // Whatever is pressed meanwhile.
  settle_waits(x, b, links);
  const std::uint64_t worst = worst_over_presses(
      x, b, [&](std::uint32_t t) { return worst_key(wait_from(x, t, b), x.level[t], t); });
  service.worst_wait = key_value(worst);
  service.worst_state = key_state(worst);
  if (service.worst_wait >= endless) return;
  service.witness = input_to(x, service.worst_state & ~b) + press_input(bit) +
                    worst_wait_input(x, service.worst_state, b);
}

// Which parts the cycles of each part lead to.
std::vector<std::uint8_t> part_links(exploration& x) {
  shared_array<std::uint8_t> links(static_cast<std::size_t>(control_parts) * control_parts);
  in_threads(x.how.jobs, [&](int worker) {
    x.share_out(x.parts, worker, [&](std::uint32_t part) {
      for_each_in_part(x.visited, part, [&](std::uint32_t t) {
        std::atomic_ref<std::uint8_t>(
            links[part * control_parts + (static_cast<std::uint32_t>(x.successor[t]) >> 3U)])
            .store(1, std::memory_order_relaxed);
      });
    });
  });
  return {links.data, links.data + links.count};
}

// Collects the states where a check failed, with what failed and the way there.
void collect_failures(const exploration& x, report& result, const char* what) {
  std::vector<std::uint32_t> failed;
  for (std::size_t w = 0; w < x.results.count; ++w) {
    result.violation_count += x.results[w].failures;
    const auto kept = std::min<std::size_t>(x.results[w].failures, exploration::kept_failures);
    failed.insert(failed.end(), x.results[w].failed.begin(),
                  x.results[w].failed.begin() + static_cast<std::ptrdiff_t>(kept));
  }
  std::sort(failed.begin(), failed.end(), [&](std::uint32_t a, std::uint32_t b) {
    return x.level[a] != x.level[b] ? x.level[a] < x.level[b] : a < b;
  });
  for (const std::uint32_t t : failed) {
    if (result.violations.size() >= exploration::kept_failures) break;
    result.violations.push_back(
        {what != nullptr ? what : failure_of(x.step, t), t, input_to(x, t)});
  }
}

}  // namespace

button button_of(int bit) {
  for (const button_range& range : button_ranges) {
    const int count = range.last - range.first + 1;
    if (bit >= range.first_bit && bit < range.first_bit + count)
      return {range.kind, range.first + bit - range.first_bit};
  }
  return {button_kind::floor, -1};
}

std::string button_name(int bit) {
  const button b = button_of(bit);
  return std::string(button_ranges[static_cast<std::size_t>(b.kind)].name) + " " +
         std::to_string(b.floor);
}

void load(const state& s) {
  elevator::floor = s.floor;
  elevator::direction = s.direction;
  elevator::motor = s.motor;
  elevator::door = s.door;
  controller_package::door_closing = s.door_closing;
  for (std::int32_t f = 0; f <= top_floor; ++f) {
    if (f >= button_package::floor_buttons_array_type::first)
      elevator::floor_buttons_array.at(f) = (s.buttons & button_bit(button_kind::floor, f)) != 0;
    if (f <= button_package::up_buttons_array_type::last)
      elevator::up_buttons_array.at(f) = (s.buttons & button_bit(button_kind::up, f)) != 0;
    if (f >= button_package::down_buttons_array_type::first)
      elevator::down_buttons_array.at(f) = (s.buttons & button_bit(button_kind::down, f)) != 0;
  }
}

std::uint32_t number_of(const state& s) {
  auto control = static_cast<std::uint32_t>(s.floor);
  control = control * 2 + static_cast<std::uint32_t>(s.direction);
  control = control * 3 + static_cast<std::uint32_t>(s.motor);
  control = control * 3 + static_cast<std::uint32_t>(s.door);
  control = control * 2 + (s.door_closing ? 1U : 0U);
  return control * part_size | s.buttons;
}

state state_of(std::uint32_t number) {
  state s;
  s.buttons = number % part_size;
  std::uint32_t control = number / part_size;
  s.door_closing = control % 2 == 1;
  control /= 2;
  s.door = static_cast<door_type>(control % 3);
  control /= 3;
  s.motor = static_cast<motor_type>(control % 3);
  control /= 3;
  s.direction = static_cast<direction_type>(control % 2);
  s.floor = static_cast<std::int32_t>(control / 2);
  return s;
}

std::string describe(const state& s) {
  std::string text =
      "floor " + std::to_string(s.floor) + ", " + std::string(console::image(s.direction)) + ", " +
      std::string(console::image(s.motor)) + ", " + std::string(console::image(s.door)) +
      (s.door_closing ? ", closing" : ", not closing") + ", pressed:";
  if (s.buttons == 0) return text + " none";
  for (int bit = 0; bit < button_count; ++bit) {
    if ((s.buttons & 1U << static_cast<unsigned>(bit)) != 0) text += " " + button_name(bit);
  }
  return text;
}

std::uint64_t memory_needed() {
  // Over the parts the elevator reaches: three sets of states, and per state its round,
  // its successor and a figure.
  constexpr std::uint64_t reached_parts = 82;
  return reached_parts * part_size * (3 + 8 * (1 + 2 + 1)) / 8 + (16U << 20U);
}

report explore(controller_step step, const options& how) {
  report result;
  exploration x(step, how);
  const std::uint64_t failures = reach(x);
  result.states = count_states(x);
  for (const std::uint32_t part : x.parts) {
    for (std::uint32_t w = part * words_per_part; w < (part + 1) * words_per_part; ++w) {
      for (std::uint64_t bits = x.visited.words[w]; bits != 0; bits &= bits - 1) {
        const auto buttons = static_cast<std::uint32_t>(
            (w * 64 + static_cast<std::uint32_t>(std::countr_zero(bits))) % part_size);
        result.transitions += static_cast<std::uint64_t>(button_count - std::popcount(buttons)) + 1;
      }
    }
  }
  if (failures > 0) {
    collect_failures(x, result, nullptr);
    if (how.stop_at_first_violation) result.violations.resize(1);
    return result;
  }
  if (how.progress != nullptr) how.progress("resting", result.states);
  rest(x, result);
  collect_failures(x, result, "no rest within 250 cycles without presses");
  if (!result.violations.empty()) return result;
  result.rest_witness = input_to(x, result.worst_rest_state);
  for (int cycle = 1; cycle < result.worst_rest; ++cycle)
    result.rest_witness += next_cycle;
  result.rest_witness += last_cycle;
  if (!how.compute_wait) return result;

  const std::vector<std::uint8_t> links = part_links(x);
  for (int bit = 0; bit < button_count; ++bit) {
    if (how.progress != nullptr)
      how.progress(("waiting for " + button_name(bit)).c_str(), result.states);
    serve(x, bit, result, links);
    const button_service& service = result.buttons[static_cast<std::size_t>(bit)];
    result.worst_wait = std::max(result.worst_wait, service.worst_wait);
    if (service.worst_wait >= endless) {
      result.violations.push_back({"a request of " + button_name(bit) +
                                       " can be kept pending for " + std::to_string(endless) +
                                       " cycles or more",
                                   service.worst_state, input_to(x, service.worst_state)});
      ++result.violation_count;
    }
  }
  result.wait_computed = true;
  return result;
}
std::string endless_wait_session(controller_step step) {
  // Floor button 3 is pressed in the first cycle; from then on, wherever the stopped
  // cabin stands, a passenger there presses that floor's button whenever it is released.
  state s;
  s.buttons = button_bit(button_kind::floor, 3);
  std::string input = "f\n3\n";
  std::vector<std::uint32_t> seen;
  std::vector<std::size_t> input_at;
  for (int cycle = 0; cycle < 100; ++cycle) {
    const std::uint32_t number = number_of(s);
    for (std::size_t index = 0; index < seen.size(); ++index) {
      if (seen[index] == number) {
        // The same state again with floor button 3 still pressed: the loop is the input
        // since it was first seen.
        return input.substr(0, input_at[index]) + "(" + input.substr(input_at[index]) + ")";
      }
    }
    seen.push_back(number);
    input_at.push_back(input.size());
    state after;
    std::string what;
    if (!run_cycle(step, s, after, what) ||
        (after.buttons & button_bit(button_kind::floor, 3)) == 0)
      return "";
    input += "e\ny\n";
    s = after;
    if (s.motor == motor_type::STOPPED &&
        (s.buttons & button_bit(button_kind::floor, s.floor)) == 0) {
      s.buttons |= button_bit(button_kind::floor, s.floor);
      input += "f\n" + std::to_string(s.floor) + "\n";
    }
  }
  return "";
}

std::string witness_session(const report& r, int bit) {
  return r.buttons[static_cast<std::size_t>(bit)].witness;
}

std::string rest_session(const report& r) {
  return r.rest_witness;
}

std::string summary(const report& r) {
  std::string line = "reachable states: " + std::to_string(r.states) +
                     ", transitions: " + std::to_string(r.transitions) +
                     ", worst case to rest: " + std::to_string(r.worst_rest) + " cycles" +
                     ", worst wait for a request: " +
                     (r.wait_computed ? std::to_string(r.worst_wait) + " cycles" : "not computed");
  if (r.violation_count == 0) return line + ", all checks hold";
  return line + ", " + std::to_string(r.violation_count) + " violations";
}

std::string service_table(const report& r) {
  std::string table = "button   without presses   worst wait\n";
  for (int bit = 0; bit < button_count; ++bit) {
    const button_service& service = r.buttons[static_cast<std::size_t>(bit)];
    std::array<char, 64> row{};
    std::snprintf(row.data(), row.size(), "%-8s %15d %12d\n", button_name(bit).c_str(),
                  service.without_presses, service.worst_wait);
    table += row.data();
  }
  return table;
}

std::string json(const report& r) {
  std::string text = "{\"reachable_states\": " + std::to_string(r.states) +
                     ", \"transitions\": " + std::to_string(r.transitions) +
                     ", \"worst_case_to_rest\": " + std::to_string(r.worst_rest) +
                     ", \"worst_wait\": " + std::to_string(r.worst_wait) +
                     ", \"all_checks_hold\": " + (r.violation_count == 0 ? "true" : "false") +
                     ", \"buttons\": [";
  for (int bit = 0; bit < button_count; ++bit) {
    const button_service& service = r.buttons[static_cast<std::size_t>(bit)];
    text += std::string(bit > 0 ? ", " : "") + "{\"button\": \"" + button_name(bit) +
            "\", \"without_presses\": " + std::to_string(service.without_presses) +
            ", \"worst_wait\": " + std::to_string(service.worst_wait) + "}";
  }
  return text + "]}\n";
}

}  // namespace verify
