#include "service.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "rest.hpp"
#include "sessions.hpp"
#include "workers.hpp"

namespace verify {

namespace {

// above(u), the maximum of wait over the allowed presses, is found for a whole part at
// once by passing the maximum down along each allowed button. The waits are found by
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
      // The two halves never overlap, which lets the compiler take many at once.
      std::uint8_t* __restrict low = values + base;
      const std::uint8_t* __restrict high = values + base + step;
      for (std::uint32_t at = 0; at < step; ++at)
        low[at] = std::max(low[at], high[at]);
    }
  }
}

// The state with every allowed button pressed as well.
state_number with_all_allowed(state_number t) {
  return t.with(t.allowed_presses());
}

std::uint8_t capped(int cycles) {
  return static_cast<std::uint8_t>(std::min<int>(endless, cycles));
}

// Cycles until the step clears b when every allowed button is pressed every cycle. A
// state with every allowed button pressed is its part and the buttons of its floor.
struct full_pressing {
  const exploration& x;
  std::uint32_t b;
  std::vector<std::uint8_t> known = std::vector<std::uint8_t>(std::size_t{control_parts()} * 8U, 0);
  static std::size_t slot(state_number full) {
    const std::int32_t f = full.floor();
    const std::size_t own = (full.holds(button_bit(button_kind::floor, f)) ? 1U : 0U) |
                            (full.holds(button_bit(button_kind::up, f)) ? 2U : 0U) |
                            (full.holds(button_bit(button_kind::down, f)) ? 4U : 0U);
    return std::size_t{full.part()} * 8U + own;
  }
  std::uint8_t cycles_until_cleared(state_number full) {
    std::uint8_t& memo = known[slot(full)];
    if (memo != 0) return memo;
    std::uint8_t cycles = 0;
    for (state_number at = full; cycles < endless; at = with_all_allowed(x.next(at))) {
      ++cycles;
      if (!x.next(at).holds(b)) break;
    }
    return memo = cycles;
  }
};

// Makes each figure the worst wait of the button above the state, from the waits under
// full pressing upwards.
void settle_waits(exploration& x, std::uint32_t b, const std::vector<std::uint8_t>& links) {
  clear_parts(x, x.figure);
  std::vector<std::uint8_t> changed_before(control_parts(), 1);
  for (bool first = true;; first = false) {
    std::memset(x.part_changed.data, 0, control_parts());
    in_threads(x.jobs(), [&](int worker) {
      std::vector<std::uint8_t> local(part_size);
      full_pressing full{x, b};
      x.share_out(x.parts, worker, [&](std::uint32_t part) {
        bool needed = first;
        for (std::uint32_t next = 0; next < control_parts() && !needed; ++next)
          needed = links[part * control_parts() + next] != 0 && changed_before[next] != 0;
        if (!needed) return;
        std::fill(local.begin(), local.end(), 0);
        for_each_in_part_with(x.visited, part, b, false, [&](state_number t) {
          const state_number after = x.next(t);
          if (!after.holds(b)) {
            local[t.buttons()] = 1;
          } else {
            local[t.buttons()] =
                first ? capped(1 + full.cycles_until_cleared(with_all_allowed(after)))
                      : capped(1 + read_shared(x.figure, after));
          }
        });
        spread_maximum(local.data(), state_number::of(part, 0).allowed_presses() & ~b);
        // The part's figures side by side: only this worker writes them.
        std::uint8_t* figures = &x.figure[state_number::of(part, 0)];
        bool raised = false;
        for (std::uint32_t buttons = 0; buttons < part_size; ++buttons) {
          if (local[buttons] > figures[buttons]) {
            shared_ref<std::uint8_t>(figures[buttons])
                .store(local[buttons], std::memory_order_relaxed);
            raised = true;
          }
        }
        if (raised) {
          shared_ref<std::uint8_t>(x.part_changed[part]).store(1, std::memory_order_relaxed);
        }
      });
    });
    std::copy(x.part_changed.data, x.part_changed.data + control_parts(), changed_before.begin());
    if (std::none_of(changed_before.begin(), changed_before.end(),
                     [](std::uint8_t c) { return c != 0; }))
      break;
  }
}

// Cycles b stays pressed from t when nothing more is pressed; the figures keep each count
// found, plus one.
int wait_without_presses(exploration& x, state_number start, std::uint32_t b) {
  std::array<state_number, longest_chain> chain;  // NOLINT: filled as it is walked
  std::size_t length = 0;
  int known = 0;
  for (state_number at = start; length < chain.size();) {
    const std::uint8_t memo = read_shared(x.figure, at);
    if (memo != 0) {
      known = memo - 1;
      break;
    }
    chain[length++] = at;
    const state_number after = x.next(at);
    if (!after.holds(b)) break;
    at = after;
  }
  while (length > 0) {
    ++known;
    write_shared(x.figure, chain[--length], static_cast<std::uint8_t>(known + 1));
  }
  return known;
}

// The largest of worst(t) over the reached states in which b has just been pressed, the
// states shared out over the workers.
template <typename Worst>
std::uint64_t worst_over_presses(exploration& x, std::uint32_t b, Worst worst) {
  x.clear_results();
  in_threads(x.jobs(), [&](int worker) {
    auto& mine = x.results[static_cast<std::size_t>(worker)];
    x.share_out(x.parts, worker, [&](std::uint32_t part) {
      if ((state_number::of(part, 0).allowed_presses() & b) == 0) return;
      for_each_in_part_with(x.visited, part, b, true,
                            [&](state_number t) { mine.value = std::max(mine.value, worst(t)); });
    });
  });
  return x.merged_worst();
}

}  // namespace

void serve(exploration& x, int bit, report& result, const std::vector<std::uint8_t>& links) {
  const std::uint32_t b = 1U << static_cast<unsigned>(bit);
  button_service& service = result.buttons[static_cast<std::size_t>(bit)];

  // Without presses.
  clear_parts(x, x.figure);
  service.without_presses = static_cast<int>(worst_over_presses(x, b, [&](state_number t) {
    return static_cast<std::uint64_t>(wait_without_presses(x, t, b));
  }));

  // Whatever is pressed meanwhile.
  settle_waits(x, b, links);
  const std::uint64_t worst = worst_over_presses(
      x, b, [&](state_number t) { return worst_key(wait_with_figures(x, t, b), x.level[t], t); });
  service.worst_wait = key_value(worst);
  service.worst_state = key_state(worst);
  const std::string to_press = input_to(x, service.worst_state.without(b)) + press_input(bit);
  if (service.worst_wait >= endless) {
    // Kept pending that long, it is most likely kept so for ever: the presses that keep
    // it longest come back to a state they passed.
    const lasso loop = loop_from(x, service.worst_state, to_press, b);
    if (loop.first_cycle > 0) {
      service.unbounded = true;
      service.loop_first_cycle = loop.first_cycle;
      service.loop_last_cycle = loop.last_cycle;
      service.endless_session = loop.session;
      service.witness = loop.session + cycles_then_end(1);
      return;
    }
  }
  const std::string waited = worst_wait_input(x, service.worst_state, b);
  service.witness = to_press + waited;
  if (service.worst_wait >= endless)
    service.endless_session =
        to_press + waited.substr(0, waited.size() - cycles_then_end(1).size());
}

std::vector<std::uint8_t> part_links(exploration& x) {
  shared_array<std::uint8_t> links(static_cast<std::size_t>(control_parts()) * control_parts());
  in_threads(x.jobs(), [&](int worker) {
    x.share_out(x.parts, worker, [&](std::uint32_t part) {
      for_each_in_part(x.visited, part, [&](state_number t) {
        shared_ref<std::uint8_t>(
            links[part * control_parts() + (static_cast<std::uint32_t>(x.successor[t]) >> 3U)])
            .store(1, std::memory_order_relaxed);
      });
    });
  });
  return {links.data, links.data + links.count};
}

}  // namespace verify
