#include "service.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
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
// state with every allowed button pressed is its part and, where the motor is stopped,
// the buttons of its floor, which the part's steps hold.
struct full_pressing {
  const exploration& x;
  std::uint32_t b;
  std::vector<std::uint8_t> stopped = std::vector<std::uint8_t>(control_parts());
  std::vector<std::uint8_t> known = std::vector<std::uint8_t>(std::size_t{control_parts()} * 8U, 0);

  full_pressing(const exploration& e, std::uint32_t button) : x(e), b(button) {
    for (std::uint32_t part = 0; part < control_parts(); ++part)
      stopped[part] = state_number::of(part, 0).stopped() ? 1 : 0;
  }
  // The cycles from the state after a cycle, once every allowed button is pressed in it.
  std::uint8_t cycles_after(state_number after) {
    const std::uint32_t part = after.part();
    std::uint32_t own = 7;
    if (stopped[part] != 0) {
      const std::array<std::uint32_t, 3>& here = x.steps_of_parts[part].here;
      own = (after.holds(here[0]) ? 1U : 0U) | (after.holds(here[1]) ? 2U : 0U) |
            (after.holds(here[2]) ? 4U : 0U);
    }
    std::uint8_t& memo = known[std::size_t{part} * 8U + own];
    if (memo != 0) return memo;
    std::uint8_t cycles = 0;
    for (state_number at = with_all_allowed(after); cycles < endless;
         at = with_all_allowed(x.next(at))) {
      ++cycles;
      if (!x.next(at).holds(b)) break;
    }
    return memo = cycles;
  }
};

// Makes each figure the worst wait of the button above the state, from the waits under
// full pressing upwards. Returns the worst wait from a state in which b has just been
// pressed, as a worst_key: each part keeps the worst of its last working, which read the
// figures its cycles lead to as they finally stand.
std::uint64_t settle_waits(exploration& x, std::uint32_t b,
                           const std::vector<std::uint8_t>& links) {
  std::vector<std::uint8_t> changed_before(control_parts(), 1);
  std::vector<std::uint64_t> worst_of_part(control_parts(), 0);
  for (bool first = true;; first = false) {
    std::memset(x.part_changed.data, 0, control_parts());
    std::atomic<std::size_t> taken = 0;
    in_threads(x.jobs(), [&](int /*worker*/) {
      std::vector<std::uint8_t> local(part_size);
      full_pressing full{x, b};
      x.take_parts_in_turn(taken, [&](std::uint32_t part) {
        bool needed = first;
        for (std::uint32_t next = 0; next < control_parts() && !needed; ++next)
          needed = links[part * control_parts() + next] != 0 && changed_before[next] != 0;
        if (!needed) return;
        const bool pressable = (state_number::of(part, 0).allowed_presses() & b) != 0;
        std::uint8_t* figures = &x.figure[state_number::of(part, 0)];
        std::fill(local.begin(), local.end(), 0);
        std::uint64_t worst = 0;
        bool above_figures = first;
        const part_steps& steps = x.steps_of_parts[part];
        for_each_in_part_holding(x.visited, part, b, [&](state_number t, bool pressed) {
          const state_number after = steps.next(t);
          std::uint8_t wait = 1;
          if (after.holds(b)) {
            wait = first ? capped(1 + full.cycles_after(after))
                         : capped(1 + read_shared(x.figure, after));
          }
          local[t.buttons()] = wait;
          if (wait > figures[t.buttons()]) above_figures = true;
          if (pressed && pressable) worst = std::max(worst, worst_key(wait, x.round_of(t), t));
        });
        worst_of_part[part] = worst;
        // Figures that already bound every wait of the part bound the maximum above each
        // state too, since they are a maximum passed down themselves.
        if (!above_figures) return;
        spread_maximum(local.data(), state_number::of(part, 0).allowed_presses() & ~b);
        // The part's figures side by side: only this worker writes them. The first pass
        // writes them whole, over the figures of the waits without presses, and reads
        // none.
        bool raised = false;
        if (first) {
          std::memcpy(figures, local.data(), part_size);
          raised = std::any_of(local.begin(), local.end(), [](std::uint8_t w) { return w != 0; });
        }
        for (std::uint32_t buttons = 0; buttons < part_size && !first; ++buttons) {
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
  return *std::max_element(worst_of_part.begin(), worst_of_part.end());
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

// The worst wait of b without presses from the reached states in which b has just been
// pressed, wherever the cabin stands: the restriction on presses at the floor where the
// stopped cabin stands is the worst wait's alone. A cycle without presses clears buttons
// or keeps them, so the chains from a button set stay on it or go to a smaller set: the
// threads take the sets in increasing order, a word of them in every part at a time, and
// find most of the smaller sets known.
int worst_without_presses(exploration& x, std::uint32_t b) {
  const std::vector<std::uint32_t>& pressable = x.parts;
  const holding_words where(b);
  std::atomic<std::uint32_t> taken = 0;
  std::vector<int> worst(static_cast<std::size_t>(x.jobs()), 0);
  in_threads(x.jobs(), [&](int worker) {
    int mine = 0;
    for (std::uint32_t w = taken++; w < words_per_part; w = taken++) {
      if (!where.picks(w)) continue;
      for (const std::uint32_t part : pressable) {
        const std::uint32_t first_word = part * words_per_part;
        for (std::uint64_t bits = where.pressed(x.visited, first_word, w); bits != 0;
             bits &= bits - 1) {
          const state_number t{(first_word + w) * 64 +
                               static_cast<std::uint32_t>(std::countr_zero(bits))};
          mine = std::max(mine, wait_without_presses(x, t, b));
        }
      }
    }
    worst[static_cast<std::size_t>(worker)] = mine;
  });
  return *std::max_element(worst.begin(), worst.end());
}

// Of the states in which b was just pressed where the panel may press it, in the parts
// given, the one nearest the start with the wait given, as a worst_key.
std::uint64_t nearest_with_wait(const exploration& x, const longest_wait& longest,
                                std::uint32_t b) {
  std::uint64_t worst = 0;
  for (const std::uint32_t part : longest.parts) {
    for_each_in_part_holding(x.visited, part, b, [&](state_number t, bool pressed) {
      if (pressed && wait_with_figures(x, t, b) == longest.cycles)
        worst = std::max(worst, worst_key(longest.cycles, x.round_of(t), t));
    });
  }
  return worst;
}

}  // namespace

void serve(exploration& x, int bit, report& result, const service_ground& ground) {
  const std::uint32_t b = 1U << static_cast<unsigned>(bit);
  button_service& service = result.buttons[static_cast<std::size_t>(bit)];

  // Without presses, and whatever is pressed meanwhile: a layer at a time where the
  // cycles are known by their regions, else a state at a time.
  std::uint64_t worst = 0;
  if (ground.cycles) {
    service.without_presses = ground.without_presses
                                  ? ground.without_presses->at(static_cast<std::size_t>(bit))
                                  : worst_without_presses_in_layers(
                                        x, *ground.cycles, b, std::min(x.jobs(), threads_a_button));
    worst = nearest_with_wait(x, settle_waits_in_layers(x, *ground.cycles, b), b);
  } else {
    clear_parts(x, x.figure);
    service.without_presses = worst_without_presses(x, b);
    worst = settle_waits(x, b, ground.links);
  }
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

namespace {

// Which parts the cycles of each part lead to.
std::vector<std::uint8_t> part_links(exploration& x) {
  shared_array<std::uint8_t> links(static_cast<std::size_t>(control_parts()) * control_parts());
  std::atomic<std::size_t> taken = 0;
  in_threads(x.jobs(), [&](int /*worker*/) {
    x.take_parts_in_turn(taken, [&](std::uint32_t part) {
      for_each_in_part(x.visited, part, [&](state_number t) {
        shared_ref<std::uint8_t>(links[part * control_parts() +
                                       (static_cast<std::uint32_t>(x.successor_code_of(t)) >> 3U)])
            .store(1, std::memory_order_relaxed);
      });
    });
  });
  return {links.data, links.data + links.count};
}

}  // namespace

service_ground ground_of_service(exploration& x, std::optional<set_cycles> cycles) {
  service_ground ground;
  if (cycles) {
    ground.cycles = std::move(cycles);
  } else if (waits_in_layers(x)) {
    ground.cycles.emplace(x);
  } else {
    ground.links = part_links(x);
  }
  return ground;
}

}  // namespace verify
