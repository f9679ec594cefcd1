#include "passengers.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string_view>

#include "console/console.hpp"
#include "console/platform.hpp"
#include "main.hpp"
#include "model/elevator.hpp"
#include "random.hpp"

namespace traffic {

namespace {

using motor_package::motor_type;
using texts::button_kind;
constexpr int top_floor = floor_package::top_floor;
// A run without a cycle limit ends this long after the last arrival, served or not.
constexpr std::int64_t longest_after_arrivals = 100000;

bool lit(button_kind kind, int floor) {
  switch (kind) {
    case button_kind::floor: return elevator::floor_buttons_array.at(floor);
    case button_kind::up: return elevator::up_buttons_array.at(floor);
    case button_kind::down: return elevator::down_buttons_array.at(floor);
  }
  return false;
}

bool going_up(const passenger& p) {
  return p.to > p.from;
}

// The status shows the way open at the passenger's floor: the cabin there with its door
// open, going their way, or at an end floor, where either way will do.
bool way_open(const passenger& p) {
  const bool their_way =
      p.from == 0 || p.from == top_floor ||
      (elevator::direction == direction_package::direction_type::UP) == going_up(p);
  return elevator::floor == p.from && elevator::door == door_package::door_type::OPEN && their_way;
}

// One run at a time: the program's console calls for input and writes through the
// platform below, which asks the run standing here.
struct running {
  const plan* asked = nullptr;
  outcome done;
  std::size_t next_arrival = 0;        // the first passenger who has not arrived
  std::vector<std::size_t> waiting;    // arrived, not boarded
  std::vector<std::size_t> riding;     // boarded, not alighted
  std::vector<std::size_t> to_press;   // boarded, their floor button not pressed yet
  std::vector<std::size_t> uncleared;  // presses not cleared yet
  std::int64_t cycle = 0;              // the cycle whose panel was typed last
  int last_floor = 0;
  door_package::door_type last_door = door_package::door_type::OPEN;
  std::string typed;  // what the program has yet to read
  std::size_t typed_at = 0;
  std::array<char, 64> tail{};  // the last bytes written, to check where it stands
  std::size_t tail_length = 0;
};
running now;

bool output_ends_with(std::string_view text) {
  return now.tail_length >= text.size() &&
         std::string_view(now.tail.data() + now.tail_length - text.size(), text.size()) == text;
}

void type_press(button_kind kind, int floor) {
  if (lit(kind, floor)) return;
  const texts::button_texts& k = texts::of(kind);
  now.typed += k.selection;
  now.typed += '\n';
  now.typed += static_cast<char>('0' + floor);
  now.typed += '\n';
  const bool restricted = elevator::motor == motor_type::STOPPED && elevator::floor == floor;
  now.done.presses.push_back({kind, floor, now.cycle, restricted, -1});
  now.uncleared.push_back(now.done.presses.size() - 1);
  // As the panel takes it, so that nobody presses it again in this panel.
  switch (kind) {
    case button_kind::floor: elevator::floor_buttons_array.at(floor) = true; break;
    case button_kind::up: elevator::up_buttons_array.at(floor) = true; break;
    case button_kind::down: elevator::down_buttons_array.at(floor) = true; break;
  }
}

// The panel of the next cycle, from the status the last report showed: those who boarded
// press their floors, and those who arrive board at once or press their landing button.
void type_panel() {
  ++now.cycle;
  std::vector<passenger>& all = now.done.passengers;
  // What the panel will show as pressed is what the program holds; the presses typed
  // here are taken as the panel takes them, and given back before the program reads.
  const auto floors = elevator::floor_buttons_array;
  const auto ups = elevator::up_buttons_array;
  const auto downs = elevator::down_buttons_array;
  std::vector<std::size_t> boarding_now;
  while (now.next_arrival < all.size() && all[now.next_arrival].arrival == now.cycle) {
    const std::size_t who = now.next_arrival++;
    if (way_open(all[who])) {
      all[who].boarded = now.cycle;
      all[who].at_once = true;
      boarding_now.push_back(who);
    } else {
      type_press(going_up(all[who]) ? button_kind::up : button_kind::down, all[who].from);
      now.waiting.push_back(who);
    }
  }
  for (const std::size_t who : now.to_press)
    type_press(button_kind::floor, all[who].to);
  for (const std::size_t who : boarding_now) {
    type_press(button_kind::floor, all[who].to);
    now.riding.push_back(who);
  }
  now.to_press.clear();
  elevator::floor_buttons_array = floors;
  elevator::up_buttons_array = ups;
  elevator::down_buttons_array = downs;
  now.typed += texts::end_selection;
  now.typed += '\n';
}

// The end of a cycle, as its report shows it: what moved, what was cleared, who alighted
// and who boarded. True when the run goes on.
bool end_cycle() {
  outcome& done = now.done;
  done.cycles = now.cycle;
  if (elevator::floor != now.last_floor) ++done.floors_travelled;
  if (elevator::door == door_package::door_type::OPEN && now.last_door != elevator::door)
    ++done.door_openings;
  now.last_floor = elevator::floor;
  now.last_door = elevator::door;
  std::erase_if(now.uncleared, [&](std::size_t index) {
    press& q = done.presses[index];
    if (lit(q.kind, q.floor)) return false;
    q.cleared = now.cycle;
    return true;
  });
  std::vector<passenger>& all = done.passengers;
  std::erase_if(now.riding, [&](std::size_t who) {
    passenger& p = all[who];
    if (p.boarded >= now.cycle || elevator::floor != p.to ||
        elevator::door != door_package::door_type::OPEN)
      return false;
    p.alighted = now.cycle;
    return true;
  });
  std::erase_if(now.waiting, [&](std::size_t who) {
    passenger& p = all[who];
    if (!way_open(p)) return false;
    p.boarded = now.cycle;
    now.riding.push_back(who);
    now.to_press.push_back(who);
    return true;
  });
  const bool everyone_arrived = now.next_arrival == all.size();
  if (now.asked->cycle_limit > 0) return now.cycle < now.asked->cycle_limit;
  // The proof bounds every wait; this only keeps a changed controller from running on.
  if (everyone_arrived && !all.empty() && now.cycle > all.back().arrival + longest_after_arrivals)
    return false;
  return !(everyone_arrived && now.waiting.empty() && now.riding.empty());
}

// What the program reads next: the first panel, then at each question the answer and
// the next panel.
void type_more() {
  if (now.cycle == 0) {
    if (!output_ends_with(texts::selection_prompt))
      throw std::logic_error("the program did not open its first panel");
    now.last_floor = elevator::floor;
    now.last_door = elevator::door;
  } else {
    if (!output_ends_with(texts::continue_prompt))
      throw std::logic_error("the program read where no question was asked");
    if (!end_cycle()) {
      now.typed += "n\n";
      return;
    }
    now.typed += texts::continue_answer;
    now.typed += '\n';
  }
  type_panel();
}

}  // namespace

outcome run(const plan& p) {
  now = running{};
  now.asked = &p;
  now.done.passengers = p.passengers;
  console::open();
  program::main();
  console::close();
  // The last cycle's end, after the answer that ended the run.
  return std::move(now.done);
}

namespace {
// Arrivals in a cycle: Poisson with mean `mean`, by Knuth's product of uniforms.
int poisson(cli::random& r, double mean) {
  const double limit = std::exp(-mean);
  int count = 0;
  double product = r.unit();
  while (product > limit) {
    ++count;
    product *= r.unit();
  }
  return count;
}

passenger trip(profile kind, cli::random& r) {
  passenger p;
  const auto upper = [&] { return 1 + r.below(top_floor); };  // 1 to 6
  switch (kind) {
    case profile::up_peak:
      p.from = 0;
      p.to = upper();
      break;
    case profile::down_peak:
      p.from = upper();
      p.to = 0;
      break;
    case profile::interfloor:
      p.from = r.below(top_floor + 1);
      p.to = r.below(top_floor);
      if (p.to >= p.from) ++p.to;
      break;
    case profile::mixed:
      if (r.below(2) == 0) {
        p = trip(r.below(2) == 0 ? profile::up_peak : profile::down_peak, r);
      } else {  // between the floors above the ground
        p.from = upper();
        p.to = 1 + r.below(top_floor - 1);
        if (p.to >= p.from) ++p.to;
      }
      break;
  }
  return p;
}
}  // namespace

std::vector<passenger> arrivals(profile kind, double rate, std::int64_t count, std::int64_t cycles,
                                std::uint64_t seed) {
  cli::random r(seed);
  std::vector<passenger> all;
  for (std::int64_t cycle = 1;
       count > 0 ? static_cast<std::int64_t>(all.size()) < count : cycle <= cycles; ++cycle) {
    for (int n = poisson(r, rate / 100.0); n > 0; --n) {
      if (count > 0 && static_cast<std::int64_t>(all.size()) == count) break;
      passenger p = trip(kind, r);
      p.arrival = cycle;
      all.push_back(p);
    }
  }
  return all;
}

}  // namespace traffic

// The console as the traffic runs the program: its reads are what the passengers type,
// its output goes to the run's file if there is one, and its errors to standard error.
namespace console::platform {

void prepare() {}

bool input_is_regular_file() {
  return false;
}

ssize_t read_input(char* buffer, std::size_t size) {
  using traffic::now;
  if (now.typed_at == now.typed.size()) {
    now.typed.clear();
    now.typed_at = 0;
    traffic::type_more();
    if (now.asked->keep_session) now.done.session += now.typed;
  }
  const std::size_t count = std::min(size, now.typed.size() - now.typed_at);
  std::copy_n(now.typed.data() + now.typed_at, count, buffer);
  now.typed_at += count;
  return static_cast<ssize_t>(count);
}

ssize_t write_bytes(int descriptor, const char* bytes, std::size_t count) {
  using traffic::now;
  if (descriptor != standard_output) return ::write(descriptor, bytes, count);
  // Keep the last bytes, to know where the program stands when it reads.
  const std::size_t keep = std::min(count, now.tail.size());
  const std::size_t kept = std::min(now.tail_length, now.tail.size() - keep);
  std::memmove(now.tail.data(), now.tail.data() + now.tail_length - kept, kept);
  std::memcpy(now.tail.data() + kept, bytes + count - keep, keep);
  now.tail_length = kept + keep;
  if (now.asked->run_descriptor >= 0 && now.done.run_error == 0) {
    for (std::size_t at = 0; at < count;) {
      const ssize_t wrote = ::write(now.asked->run_descriptor, bytes + at, count - at);
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote < 0) {
        now.done.run_error = errno;
        break;
      }
      at += static_cast<std::size_t>(wrote);
    }
  }
  return static_cast<ssize_t>(count);
}

bool give_back_input(std::size_t /*count*/) {
  return false;
}

}  // namespace console::platform
