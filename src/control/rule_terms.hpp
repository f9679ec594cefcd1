#pragma once

// What the rules look at, a term each: its name in a rules file, its test of the state as
// the step begins, and its phrases, true and false, as the tools explain a step with.
// The controller reads the state from the program, the tools from a state they hold; the
// terms are tested on what either read.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "model/direction_package.hpp"
#include "model/door_package.hpp"
#include "model/floor_package.hpp"
#include "model/motor_package.hpp"
#include "model/snapshot.hpp"

namespace rule_table {

// What the rules look at, as the step begins. The program's own rules look at the first
// eleven; a rules file may also look at the floor, the nearest call and flags of its own.
enum class term : std::uint8_t {
  motor_running,
  door_open,
  door_half,
  door_closed,
  door_closing,
  going_up,
  request_here_up,    // the floor button here, or the up button here
  request_here_down,  // the floor button here, or the down button here
  request_above,      // any button of a floor above
  request_below,      // any button of a floor below
  other_way_here,     // the landing button here for the other direction
  floor_0,
  floor_1,
  floor_2,
  floor_3,
  floor_4,
  floor_5,
  floor_6,
  nearer_above,  // the nearest floor with a pressed button is above, and none below as near
  nearer_below,
  flag_1,  // a rules file's own flags, in the order it declares them
  flag_2,
  flag_3,
  flag_4,
};
constexpr std::size_t term_count = static_cast<std::size_t>(term::flag_4) + 1;
constexpr std::size_t program_term_count = static_cast<std::size_t>(term::other_way_here) + 1;
constexpr std::size_t most_flags = term_count - static_cast<std::size_t>(term::flag_1);

// A rules file's flags, as bits: flag_1 is bit 0.
using flag_bits = std::uint8_t;
static_assert(most_flags <= 8);
constexpr bool is_flag(term t) {
  return t >= term::flag_1;
}
constexpr std::size_t flag_index(term t) {
  return static_cast<std::size_t>(t) - static_cast<std::size_t>(term::flag_1);
}

// What the terms are tested on, as the step begins: the controller reads it from the
// program's state, the tools from a state they hold.
struct reading {
  std::int32_t floor = 0;
  bool running = false;
  door_package::door_type door = door_package::door_type::OPEN;
  bool door_closing = false;
  bool going_up = true;
  bool floor_button_here = false;
  bool up_button_here = false;    // false where the floor has no up button
  bool down_button_here = false;  // false where the floor has no down button
  bool request_above = false;
  bool request_below = false;
  // Floors from the cabin to the nearest floor above (below) with a pressed button; 0
  // where there is none.
  std::int32_t nearest_above = 0;
  std::int32_t nearest_below = 0;
  flag_bits flags = 0;
};

// How a term is tested; the operand says the floor, the door or the door's way.
enum class test : std::uint8_t {
  motor_running,
  door_is,
  door_closing,
  going_up,
  request_here_up,
  request_here_down,
  request_above,
  request_below,
  other_way_here,
  at_floor,
  nearer_above,
  nearer_below,
  flag_set,
};

// A term: as a rules file spells it (a flag as the file names it), its test, and its
// phrases when it holds and when it does not, as the tools explain a step with.
struct term_row {
  term on;
  std::string_view identifier;
  test is;
  std::int32_t operand;
  std::string_view when_true;
  std::string_view when_false;
};

// clang-format off
constexpr std::array<term_row, term_count> terms = [] {
  using enum term;
  using door_package::door_type;
  return std::array<term_row, term_count>{{
    // term             identifier           test                    operand                          when true                                     when false
    {motor_running,     "motor_running",     test::motor_running,     0,                                "motor running",                              "motor stopped"},
    {door_open,         "door_open",         test::door_is,           static_cast<int>(door_type::OPEN),   "door open",                               "door not open"},
    {door_half,         "door_half",         test::door_is,           static_cast<int>(door_type::HALF),   "door half",                               "door not half"},
    {door_closed,       "door_closed",       test::door_is,           static_cast<int>(door_type::CLOSED), "door closed",                             "door not closed"},
    {door_closing,      "door_closing",      test::door_closing,      0,                                "door closing",                               "door opening"},
    {going_up,          "going_up",          test::going_up,          0,                                "going up",                                   "going down"},
    {request_here_up,   "request_here_up",   test::request_here_up,   0,                                "request here for going up",                  "no request here for going up"},
    {request_here_down, "request_here_down", test::request_here_down, 0,                                "request here for going down",                "no request here for going down"},
    {request_above,     "request_above",     test::request_above,     0,                                "requests above",                             "no requests above"},
    {request_below,     "request_below",     test::request_below,     0,                                "requests below",                             "no requests below"},
    {other_way_here,    "other_way_here",    test::other_way_here,    0,                                "the landing button here for the other way",  "no landing button here for the other way"},
    {floor_0,           "floor_0",           test::at_floor,          0,                                "at floor 0",                                 "not at floor 0"},
    {floor_1,           "floor_1",           test::at_floor,          1,                                "at floor 1",                                 "not at floor 1"},
    {floor_2,           "floor_2",           test::at_floor,          2,                                "at floor 2",                                 "not at floor 2"},
    {floor_3,           "floor_3",           test::at_floor,          3,                                "at floor 3",                                 "not at floor 3"},
    {floor_4,           "floor_4",           test::at_floor,          4,                                "at floor 4",                                 "not at floor 4"},
    {floor_5,           "floor_5",           test::at_floor,          5,                                "at floor 5",                                 "not at floor 5"},
    {floor_6,           "floor_6",           test::at_floor,          6,                                "at floor 6",                                 "not at floor 6"},
    {nearer_above,      "nearer_above",      test::nearer_above,      0,                                "the nearest request is above",               "no nearer request above"},
    {nearer_below,      "nearer_below",      test::nearer_below,      0,                                "the nearest request is below",               "no nearer request below"},
    {flag_1,            "",                  test::flag_set,          0,                                "",                                           ""},
    {flag_2,            "",                  test::flag_set,          1,                                "",                                           ""},
    {flag_3,            "",                  test::flag_set,          2,                                "",                                           ""},
    {flag_4,            "",                  test::flag_set,          3,                                "",                                           ""},
  }};
}();
// clang-format on

constexpr bool terms_follow_their_order() {
  for (std::size_t index = 0; index < terms.size(); ++index) {
    const term_row& t = terms[index];
    if (static_cast<std::size_t>(t.on) != index) return false;
    // A flag is named by its file; every other term by its identifier, with its phrases.
    if (t.identifier.empty() != is_flag(t.on) || t.when_true.empty() != is_flag(t.on)) return false;
    if ((t.is == test::flag_set) != is_flag(t.on)) return false;
    if (t.is == test::flag_set && static_cast<std::size_t>(t.operand) != flag_index(t.on))
      return false;
  }
  // A floor term for every floor, in the floors' order.
  for (std::int32_t f = 0; f <= floor_package::top_floor; ++f) {
    const term_row& t =
        terms[static_cast<std::size_t>(term::floor_0) + static_cast<std::size_t>(f)];
    if (t.is != test::at_floor || t.operand != f) return false;
  }
  return static_cast<std::size_t>(term::floor_0) + floor_package::top_floor + 1 ==
         static_cast<std::size_t>(term::nearer_above);
}
static_assert(terms_follow_their_order(),
              "one row per term, in the terms' order; a flag is named by its file");

constexpr const term_row& of(term t) {
  return terms[static_cast<std::size_t>(t)];
}

// True when the term holds in what was read.
constexpr bool holds(const term_row& t, const reading& r) {
  switch (t.is) {
    case test::motor_running: return r.running;
    case test::door_is: return static_cast<int>(r.door) == t.operand;
    case test::door_closing: return r.door_closing;
    case test::going_up: return r.going_up;
    case test::request_here_up: return r.floor_button_here || r.up_button_here;
    case test::request_here_down: return r.floor_button_here || r.down_button_here;
    case test::request_above: return r.request_above;
    case test::request_below: return r.request_below;
    case test::other_way_here: return r.going_up ? r.down_button_here : r.up_button_here;
    case test::at_floor: return r.floor == t.operand;
    // At a tie neither side is nearer; a side without requests never is.
    case test::nearer_above:
      return r.nearest_above != 0 && (r.nearest_below == 0 || r.nearest_above < r.nearest_below);
    case test::nearer_below:
      return r.nearest_below != 0 && (r.nearest_above == 0 || r.nearest_below < r.nearest_above);
    case test::flag_set: return ((r.flags >> static_cast<unsigned>(t.operand)) & 1U) != 0;
  }
  return false;
}

// A term's name in a table whose flags are named so; a flag not declared keeps its
// place's name.
constexpr std::string_view identifier_of(term t, std::span<const std::string_view> flags) {
  if (!is_flag(t)) return of(t).identifier;
  const std::size_t index = flag_index(t);
  if (index < flags.size()) return flags[index];
  constexpr std::array<std::string_view, most_flags> unnamed = {"flag_1", "flag_2", "flag_3",
                                                                "flag_4"};
  return unnamed[index];
}

using term_values = std::array<bool, term_count>;

constexpr bool value_of(const term_values& v, term t) {
  return v[static_cast<std::size_t>(t)];
}

// The terms' values in what was read.
constexpr term_values values_of(const reading& r) {
  term_values v{};
  for (std::size_t t = 0; t < term_count; ++t)
    v[t] = holds(terms[t], r);
  return v;
}

// Floors from `floor` to the nearest floor in the direction (+1 or -1) with a pressed
// button, 0 where there is none.
constexpr std::int32_t nearest_pressed(const snapshot::state& s, std::int32_t floor,
                                       std::int32_t direction) {
  for (std::int32_t f = floor + direction, distance = 1;
       f >= 0 && f < static_cast<std::int32_t>(snapshot::floors); f += direction, ++distance) {
    for (const auto& kind : s.pressed) {
      if (kind[static_cast<std::size_t>(f)]) return distance;
    }
  }
  return 0;
}

// What the terms are tested on in a state the tools hold; the floor must lie within the
// building. The controller reads the same from the program's state, with its checks.
constexpr reading reading_of(const snapshot::state& s) {
  const auto f = static_cast<std::size_t>(s.floor);
  reading r{};
  r.floor = s.floor;
  r.running = s.motor != motor_package::motor_type::STOPPED;
  r.door = s.door;
  r.door_closing = s.door_closing;
  r.going_up = s.direction == direction_package::direction_type::UP;
  r.floor_button_here = s.pressed[0][f];
  r.up_button_here = s.pressed[1][f];
  r.down_button_here = s.pressed[2][f];
  r.nearest_above = nearest_pressed(s, s.floor, 1);
  r.nearest_below = nearest_pressed(s, s.floor, -1);
  r.request_above = r.nearest_above != 0;
  r.request_below = r.nearest_below != 0;
  r.flags = s.flags;
  return r;
}

constexpr term_values values_of(const snapshot::state& s) {
  return values_of(reading_of(s));
}

}  // namespace rule_table
