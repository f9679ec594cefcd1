#include "control/controller_package.hpp"

#include <array>
#include <cstddef>
#include <string_view>

#include "check/check.hpp"
#include "console/console.hpp"
#include "model/elevator.hpp"
#include "model/floor_package.hpp"
#include "model/texts.hpp"

namespace controller_package {

bool door_closing = false;

namespace {

using direction_package::direction_type;
using door_package::door_type;
using floor_package::top_floor;
using motor_package::motor_type;

// The events the controller fires.
enum class event : std::uint8_t {
  none,
  doorclosed2half_up,
  doorclosed2half_down,
  doorhalf2open_up,
  doorhalf2open_down,
  dooropen2half,
  doorhalf2closed,
  motorwinds,
  motorunwinds,
  motorstopsserverequest,
  motorstopsnorequest,
  changesdirectionup_currentfloor,
  changesdirectionup_upfloor,
  changesdirectiondown_currentfloor,
  changesdirectiondown_downfloor,
};

// What a rule does to door_closing.
enum class flag : std::uint8_t { unchanged, set_closing, set_opening };

struct rule_row {
  rule name;
  event fires;
  std::string_view message;
  flag door_closing;
};

// The announcements.
using texts::closes_fully;
using texts::closes_half;
using texts::opens_fully_going_down;
using texts::opens_fully_going_up;
using texts::opens_half_going_down;
using texts::opens_half_going_up;
using texts::starts_unwinding;
using texts::starts_winding;
using texts::stops_at_end;
using texts::stops_to_serve;
using texts::turns_down;
using texts::turns_up;

// clang-format off
constexpr std::array<rule_row, rule_count> rule_rows = {{
  // rule                            event                                     message                                   door_closing
  {rule::open_going_up,              event::doorclosed2half_up,                opens_half_going_up,                      flag::set_opening},
  {rule::start_winding,              event::motorwinds,                        starts_winding,                           flag::unchanged},
  {rule::turn_down_for_here,         event::changesdirectiondown_currentfloor, turns_down,                               flag::unchanged},
  {rule::turn_down_for_below,        event::changesdirectiondown_downfloor,    turns_down,                               flag::unchanged},
  {rule::idle_going_up,              event::none,                              "",                                       flag::unchanged},
  {rule::open_going_down,            event::doorclosed2half_down,              opens_half_going_down,                    flag::set_opening},
  {rule::start_unwinding,            event::motorunwinds,                      starts_unwinding,                         flag::unchanged},
  {rule::turn_up_for_here,           event::changesdirectionup_currentfloor,   turns_up,                                 flag::unchanged},
  {rule::turn_up_for_above,          event::changesdirectionup_upfloor,        turns_up,                                 flag::unchanged},
  {rule::idle_going_down,            event::none,                              "",                                       flag::unchanged},
  {rule::reopen_going_up,            event::doorhalf2open_up,                  opens_fully_going_up,                     flag::unchanged},
  {rule::finish_closing_going_up,    event::doorhalf2closed,                   closes_fully,                             flag::unchanged},
  {rule::reopen_going_down,          event::doorhalf2open_down,                opens_fully_going_down,                   flag::unchanged},
  {rule::finish_closing_going_down,  event::doorhalf2closed,                   closes_fully,                             flag::unchanged},
  {rule::finish_opening_going_up,    event::doorhalf2open_up,                  opens_fully_going_up,                     flag::unchanged},
  {rule::finish_opening_going_down,  event::doorhalf2open_down,                opens_fully_going_down,                   flag::unchanged},
  {rule::start_closing,              event::dooropen2half,                     closes_half,                              flag::set_closing},
  {rule::stop_to_serve_going_up,     event::motorstopsserverequest,            stops_to_serve,                           flag::unchanged},
  {rule::stop_at_end_going_up,       event::motorstopsnorequest,               stops_at_end,                             flag::unchanged},
  {rule::keep_winding,               event::none,                              "",                                       flag::unchanged},
  {rule::stop_to_serve_going_down,   event::motorstopsserverequest,            stops_to_serve,                           flag::unchanged},
  {rule::stop_at_end_going_down,     event::motorstopsnorequest,               stops_at_end,                             flag::unchanged},
  {rule::keep_unwinding,             event::none,                              "",                                       flag::unchanged},
}};
// clang-format on

constexpr bool rows_follow_rules() {
  for (std::size_t index = 0; index < rule_rows.size(); ++index) {
    if (static_cast<std::size_t>(rule_rows[index].name) != index) return false;
    if ((rule_rows[index].fires == event::none) != rule_rows[index].message.empty()) return false;
  }
  return true;
}
static_assert(rows_follow_rules(), "one row per rule, in the rules' order; a line per event");

// True when a button of `buttons` whose index lies in lo..hi is pressed. The bounds are
// not clipped: the walk covers the array's own indices only.
template <typename Buttons>
bool has_request(const Buttons& buttons, std::int32_t lo, std::int32_t hi) {
  for (std::int32_t index = Buttons::first; index <= Buttons::last; ++index) {
    if (lo <= index && index <= hi && buttons.at(index)) return true;
  }
  return false;
}

bool hasfloorrequest(const button_package::floor_buttons_array_type& buttons, std::int32_t lo,
                     std::int32_t hi) {
  return has_request(buttons, lo, hi);
}

bool hasuprequest(const button_package::up_buttons_array_type& buttons, std::int32_t lo,
                  std::int32_t hi) {
  return has_request(buttons, lo, hi);
}

bool hasdownrequest(const button_package::down_buttons_array_type& buttons, std::int32_t lo,
                    std::int32_t hi) {
  return has_request(buttons, lo, hi);
}

// What the rules look at, all taken from the state as the step begins.
struct terms {
  std::int32_t floor;
  bool request_above;
  bool request_below;
  bool request_here_up;
  bool request_here_down;
};

terms evaluate_terms() {
  const std::int32_t f = elevator::floor;
  // All six request values, every step, whatever branch is taken later.
  const std::int32_t above = check::add(f, 1);
  const std::int32_t below = check::subtract(f, 1);
  const bool floor_request_above = hasfloorrequest(elevator::floor_buttons_array, above, top_floor);
  const bool floor_request_below = hasfloorrequest(elevator::floor_buttons_array, 0, below);
  const bool up_request_above = hasuprequest(elevator::up_buttons_array, above, top_floor);
  const bool up_request_below = hasuprequest(elevator::up_buttons_array, 0, below);
  const bool down_request_above = hasdownrequest(elevator::down_buttons_array, above, top_floor);
  const bool down_request_below = hasdownrequest(elevator::down_buttons_array, 0, below);

  // The floor button here counts for both directions; the landing arrays are read only
  // where the floor has such a button.
  const bool floor_button_here = elevator::floor_buttons_array.at(f);
  return {
      .floor = f,
      .request_above = floor_request_above || up_request_above || down_request_above,
      .request_below = floor_request_below || up_request_below || down_request_below,
      .request_here_up = floor_button_here || (f != top_floor && elevator::up_buttons_array.at(f)),
      .request_here_down = floor_button_here || (f != 0 && elevator::down_buttons_array.at(f)),
  };
}

// Motor stopped, door closed: serve here, go on, or turn.
rule closed_door_rule(const terms& t) {
  if (elevator::direction == direction_type::UP) {
    if (t.request_here_up) return rule::open_going_up;
    if (t.request_above) return rule::start_winding;
    if (t.floor != 0 && elevator::down_buttons_array.at(t.floor)) return rule::turn_down_for_here;
    if (t.request_below) return rule::turn_down_for_below;
    return rule::idle_going_up;
  }
  if (t.request_here_down) return rule::open_going_down;
  if (t.request_below) return rule::start_unwinding;
  if (t.floor != top_floor && elevator::up_buttons_array.at(t.floor)) return rule::turn_up_for_here;
  if (t.request_above) return rule::turn_up_for_above;
  return rule::idle_going_down;
}

// Motor stopped, door half and closing: reopen only for a request here.
rule closing_door_rule(const terms& t) {
  if (elevator::direction == direction_type::UP) {
    return t.request_here_up ? rule::reopen_going_up : rule::finish_closing_going_up;
  }
  return t.request_here_down ? rule::reopen_going_down : rule::finish_closing_going_down;
}

// Motor stopped, door half and opening: no request is looked at.
rule opening_door_rule() {
  return elevator::direction == direction_type::UP ? rule::finish_opening_going_up
                                                   : rule::finish_opening_going_down;
}

// Motor running: stop to serve, stop at the end, or go on. The direction alone decides.
rule running_motor_rule(const terms& t) {
  if (elevator::direction == direction_type::UP) {
    if (t.request_here_up) return rule::stop_to_serve_going_up;
    if (!t.request_above) return rule::stop_at_end_going_up;
    return rule::keep_winding;
  }
  if (t.request_here_down) return rule::stop_to_serve_going_down;
  if (!t.request_below) return rule::stop_at_end_going_down;
  return rule::keep_unwinding;
}

void fire(event chosen) {
  switch (chosen) {
    case event::none: break;
    case event::doorclosed2half_up: elevator::doorclosed2half_up(); break;
    case event::doorclosed2half_down: elevator::doorclosed2half_down(); break;
    case event::doorhalf2open_up: elevator::doorhalf2open_up(); break;
    case event::doorhalf2open_down: elevator::doorhalf2open_down(); break;
    case event::dooropen2half: elevator::dooropen2half(); break;
    case event::doorhalf2closed: elevator::doorhalf2closed(); break;
    case event::motorwinds: elevator::motorwinds(); break;
    case event::motorunwinds: elevator::motorunwinds(); break;
    case event::motorstopsserverequest: elevator::motorstopsserverequest(); break;
    case event::motorstopsnorequest: elevator::motorstopsnorequest(); break;
    case event::changesdirectionup_currentfloor: elevator::changesdirectionup_currentfloor(); break;
    case event::changesdirectionup_upfloor: elevator::changesdirectionup_upfloor(); break;
    case event::changesdirectiondown_currentfloor:
      elevator::changesdirectiondown_currentfloor();
      break;
    case event::changesdirectiondown_downfloor: elevator::changesdirectiondown_downfloor(); break;
  }
}

}  // namespace

rule choose() {
  const terms t = evaluate_terms();
  if (elevator::motor == motor_type::STOPPED) {
    switch (check::valid(elevator::door, door_package::first_door, door_package::last_door)) {
      case door_type::CLOSED: return closed_door_rule(t);
      case door_type::HALF: return door_closing ? closing_door_rule(t) : opening_door_rule();
      case door_type::OPEN: return rule::start_closing;
    }
  }
  return running_motor_rule(t);
}

void carry_out(rule chosen) {
  const auto index = static_cast<std::size_t>(chosen);
  if (index >= rule_rows.size())
    check::fail("index check failed", __builtin_FILE(), __builtin_LINE());
  const rule_row& row = rule_rows[index];
  fire(row.fires);
  if (row.fires != event::none) console::put_line(row.message);
  if (row.door_closing == flag::set_closing) door_closing = true;
  if (row.door_closing == flag::set_opening) door_closing = false;
}

void controller() {
  carry_out(choose());
}

}  // namespace controller_package
