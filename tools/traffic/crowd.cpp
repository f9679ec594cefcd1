#include "crowd.hpp"

#include <algorithm>
#include <vector>

#include "model/texts.hpp"

namespace traffic {

namespace {

using door_package::door_type;
using texts::button_kind;
constexpr int top_floor = floor_package::top_floor;
// A run without a cycle limit ends this long after the last arrival, served or not.
constexpr std::int64_t longest_after_arrivals = 100000;

bool lit(const snapshot::state& s, button_kind kind, int floor) {
  return snapshot::is_pressed(s, kind, floor);
}

bool going_up(const passenger& p) {
  return p.to > p.from;
}

// The report shows the way open at the passenger's floor: the cabin there with its door
// open, going their way, or at an end floor, where either way will do.
bool way_open(const snapshot::state& s, const passenger& p) {
  const bool their_way = p.from == 0 || p.from == top_floor ||
                         (s.direction == direction_package::direction_type::UP) == going_up(p);
  return s.floor == p.from && s.door == door_type::OPEN && their_way;
}

}  // namespace

crowd::crowd(std::vector<passenger> arriving, std::int64_t cycle_limit, std::int64_t warm_up,
             int capacity)
    : cycle_limit_(cycle_limit),
      warm_up_(warm_up),
      capacity_(static_cast<std::size_t>(std::max(capacity, 0))) {
  done_.passengers = std::move(arriving);
  left_behind_at_.assign(done_.passengers.size(), -2);
  among_left_behind_.assign(done_.passengers.size(), false);
}

void crowd::join_left_behind(std::size_t who) {
  if (among_left_behind_[who]) return;
  among_left_behind_[who] = true;
  left_behind_.push_back(who);
}

void crowd::leave_behind(std::size_t who) {
  if (left_behind_at_[who] == opening_began_) return;
  left_behind_at_[who] = opening_began_;
  ++done_.passengers[who].left_behind;
}

void crowd::type_press(std::string& typed, snapshot::state& panel, button_kind kind, int floor) {
  if (lit(panel, kind, floor)) return;
  typed += texts::of(kind).selection;
  typed += '\n';
  typed += static_cast<char>('0' + floor);
  typed += '\n';
  const bool restricted = panel.motor == motor_package::motor_type::STOPPED && panel.floor == floor;
  done_.presses.push_back({kind, floor, cycle_, restricted, -1});
  uncleared_.push_back(done_.presses.size() - 1);
  // As the panel takes it, so that nobody presses it again in this panel.
  panel.pressed.at(static_cast<std::size_t>(kind)).at(static_cast<std::size_t>(floor)) = true;
}

std::string crowd::panel(const snapshot::state& before) {
  if (!seen_) {
    seen_ = true;
    last_floor_ = before.floor;
    last_door_ = before.door;
    last_motor_ = before.motor;
  }
  ++cycle_;
  std::string typed;
  snapshot::state panel = before;
  std::vector<passenger>& all = done_.passengers;
  std::vector<std::size_t> boarding_now;
  // Who was left behind presses again once the doors have closed and the car has left:
  // a press where it stands stopped would open its doors again, and a full car would
  // never leave.
  std::erase_if(left_behind_, [&](std::size_t who) {
    const passenger& p = all[who];
    if (before.floor == p.from) return false;
    type_press(typed, panel, going_up(p) ? button_kind::up : button_kind::down, p.from);
    among_left_behind_[who] = false;
    return true;
  });
  while (next_arrival_ < all.size() && all[next_arrival_].arrival == cycle_) {
    const std::size_t who = next_arrival_++;
    // A full car standing at their floor, its doors open, closing or shut: a press would
    // only open them again for nobody, so they wait as those left behind do.
    const bool full_car_here = before.floor == all[who].from &&
                               before.motor == motor_package::motor_type::STOPPED &&
                               !fits(boarding_now.size());
    if (way_open(before, all[who]) && fits(boarding_now.size())) {
      all[who].boarded = cycle_;
      all[who].at_once = true;
      if (all[who].from == 0) ++boarded_at_lobby_;
      boarding_now.push_back(who);
    } else if (way_open(before, all[who]) || full_car_here) {
      if (way_open(before, all[who])) leave_behind(who);
      waiting_at_floor(who).push_back(who);
      join_left_behind(who);
    } else {
      type_press(typed, panel, going_up(all[who]) ? button_kind::up : button_kind::down,
                 all[who].from);
      waiting_at_floor(who).push_back(who);
    }
  }
  for (const std::size_t who : to_press_)
    type_press(typed, panel, button_kind::floor, all[who].to);
  for (const std::size_t who : boarding_now) {
    type_press(typed, panel, button_kind::floor, all[who].to);
    riding_.push_back(who);
  }
  to_press_.clear();
  const std::array<int, floors> queues = waiting_at();
  if (2 * next_arrival_ >= all.size() && !midway_seen_) {
    done_.lobby_midway = queues[0];
    midway_seen_ = true;
  }
  if (next_arrival_ == all.size() && !backlog_seen_) {
    done_.lobby_backlog = queues[0];
    backlog_seen_ = true;
  }
  for (int floor = 0; floor < floors && cycle_ > warm_up_; ++floor) {
    const int queue = queues.at(static_cast<std::size_t>(floor));
    if (queue <= done_.longest_queue) continue;
    done_.longest_queue = queue;
    done_.longest_queue_floor = floor;
  }
  typed += texts::end_selection;
  typed += '\n';
  return typed;
}

bool crowd::end_cycle(const snapshot::state& after) {
  done_.cycles = cycle_;
  if (after.floor != last_floor_) ++done_.floors_travelled;
  if (after.motor != motor_package::motor_type::STOPPED &&
      last_motor_ == motor_package::motor_type::STOPPED)
    ++done_.motor_starts;
  note_trip(after);
  if (after.door == door_type::OPEN && last_door_ != door_type::OPEN) ++done_.door_openings;
  // The doors begin to open from CLOSED, or again while they close.
  const bool from_closed = last_door_ == door_type::CLOSED && after.door == door_type::HALF;
  const bool reopened = closing_ && last_door_ == door_type::HALF && after.door == door_type::OPEN;
  if (from_closed || reopened) opening_began_ = cycle_;
  if (after.door == door_type::HALF && last_door_ != door_type::HALF)
    closing_ = last_door_ == door_type::OPEN;
  last_floor_ = after.floor;
  last_door_ = after.door;
  last_motor_ = after.motor;
  std::erase_if(uncleared_, [&](std::size_t index) {
    press& q = done_.presses[index];
    if (lit(after, q.kind, q.floor)) return false;
    q.cleared = cycle_;
    return true;
  });
  std::vector<passenger>& all = done_.passengers;
  std::erase_if(riding_, [&](std::size_t who) {
    passenger& p = all[who];
    if (p.boarded >= cycle_ || after.floor != p.to || after.door != door_type::OPEN) return false;
    p.alighted = cycle_;
    p.opened_at_destination = opening_began_;
    if (p.to == 0 && !done_.trips.empty()) ++done_.trips.back().returning;
    return true;
  });
  // Only who waits where the cabin stands can board: the others' way is not open.
  std::erase_if(waiting_.at(static_cast<std::size_t>(after.floor)), [&](std::size_t who) {
    passenger& p = all[who];
    if (!way_open(after, p)) return false;
    if (!fits()) {
      leave_behind(who);
      join_left_behind(who);
      return false;
    }
    if (among_left_behind_[who]) {
      std::erase(left_behind_, who);
      among_left_behind_[who] = false;
    }
    p.boarded = cycle_;
    p.opened_at_origin = opening_began_;
    if (p.from == 0) ++boarded_at_lobby_;
    riding_.push_back(who);
    to_press_.push_back(who);
    return true;
  });
  const bool everyone_arrived = next_arrival_ == all.size();
  if (cycle_limit_ > 0) return cycle_ < cycle_limit_;
  // The proof bounds every wait; this only keeps a changed controller from running on.
  if (everyone_arrived && !all.empty() && cycle_ > all.back().arrival + longest_after_arrivals)
    return false;
  const bool nobody_waits = std::all_of(waiting_.begin(), waiting_.end(),
                                        [](const auto& floor) { return floor.empty(); });
  return !(everyone_arrived && nobody_waits && riding_.empty());
}

void crowd::note_trip(const snapshot::state& after) {
  std::vector<round_trip>& trips = done_.trips;
  if (last_floor_ == 0 && after.floor == 1) {
    if (!trips.empty()) trips.back().returned = cycle_;
    trips.push_back({.departed = cycle_, .passengers = boarded_at_lobby_});
    boarded_at_lobby_ = 0;
  }
  if (trips.empty() || trips.back().returned >= 0) return;
  round_trip& now = trips.back();
  now.highest = std::max(now.highest, after.floor);
  const bool stopped = after.motor == motor_package::motor_type::STOPPED;
  if (stopped && last_motor_ != motor_package::motor_type::STOPPED && after.floor > 0) ++now.stops;
  const bool nothing_pressed = std::none_of(
      after.pressed.begin(), after.pressed.end(),
      [](const auto& kind) { return std::find(kind.begin(), kind.end(), true) != kind.end(); });
  if (stopped && after.door == door_type::CLOSED && nothing_pressed) ++now.resting;
}

std::array<int, floors> crowd::waiting_at() const {
  std::array<int, floors> at{};
  for (std::size_t floor = 0; floor < waiting_.size(); ++floor)
    at.at(floor) = static_cast<int>(waiting_.at(floor).size());
  return at;
}

std::vector<std::size_t>& crowd::waiting_at_floor(std::size_t who) {
  return waiting_.at(static_cast<std::size_t>(done_.passengers[who].from));
}

}  // namespace traffic
