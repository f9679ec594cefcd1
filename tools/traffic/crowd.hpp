#pragma once

// The passengers at the panel, whatever runs the program: given what each status report
// shows, they say what to type, and keep what became of them. The tool runs the program
// in its process; the page runs it in the browser.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "model/floor_package.hpp"
#include "model/snapshot.hpp"
#include "passengers.hpp"

namespace traffic {

constexpr int floors = floor_package::top_floor + 1;

class crowd {
 public:
  // Queues are counted from the cycle after the warm-up. The car holds `capacity`
  // passengers (0: everyone): who does not fit stays at the landing and presses again
  // once the doors have closed and the car has left.
  crowd(std::vector<passenger> arriving, std::int64_t cycle_limit, std::int64_t warm_up = 0,
        int capacity = 0);

  // The panel of the next cycle, from the report shown before it: those who boarded press
  // their floors, and those who arrive board at once or press their landing button. The
  // bytes end with the selection that ends the panel.
  std::string panel(const snapshot::state& before);
  // The end of the cycle whose panel was typed last, as its report shows it: what moved,
  // what was cleared, who alighted and who boarded. True when the run goes on.
  bool end_cycle(const snapshot::state& after);

  [[nodiscard]] const outcome& result() const { return done_; }
  outcome take() { return std::move(done_); }
  [[nodiscard]] std::int64_t cycle() const { return cycle_; }
  // How many wait at each floor, and how many ride.
  [[nodiscard]] std::array<int, floors> waiting_at() const;
  [[nodiscard]] int riding() const { return static_cast<int>(riding_.size()); }
  // True when one more passenger fits in the car, beside those about to board.
  [[nodiscard]] bool fits(std::size_t boarding = 0) const {
    return capacity_ == 0 || riding_.size() + boarding < capacity_;
  }

 private:
  void type_press(std::string& typed, snapshot::state& panel, texts::button_kind kind, int floor);
  // The cabin's round trips from floor 0, as the report after a cycle shows them.
  void note_trip(const snapshot::state& after);
  // The passenger, whose way is open, does not fit: counted once a visit of the car.
  void leave_behind(std::size_t who);
  // The passenger waits among those left behind, once, however often the car is full.
  void join_left_behind(std::size_t who);
  std::vector<std::size_t>& waiting_at_floor(std::size_t who);

  outcome done_;
  std::int64_t cycle_limit_;
  std::int64_t warm_up_;
  std::size_t capacity_;                      // 0: everyone fits
  std::vector<std::size_t> left_behind_;      // did not fit: press again once the car has left
  std::vector<bool> among_left_behind_;       // each passenger's place in left_behind_
  std::vector<std::int64_t> left_behind_at_;  // each passenger's visit last counted, by
                                              // the cycle its doors began to open
  bool backlog_seen_ = false;                 // the queue at floor 0 as the last arrived
  bool midway_seen_ = false;                  // and as half of them had
  std::size_t next_arrival_ = 0;              // the first passenger who has not arrived
  // Arrived, not boarded, by the floor they wait at, in the order they came.
  std::array<std::vector<std::size_t>, floors> waiting_;
  std::vector<std::size_t> riding_;     // boarded, not alighted
  std::vector<std::size_t> to_press_;   // boarded, their floor button not pressed yet
  std::vector<std::size_t> uncleared_;  // presses not cleared yet
  std::int64_t cycle_ = 0;              // the cycle whose panel was typed last
  bool seen_ = false;                   // a report was seen: the one before the first panel
  int last_floor_ = 0;
  door_package::door_type last_door_ = door_package::door_type::OPEN;
  motor_package::motor_type last_motor_ = motor_package::motor_type::STOPPED;
  int boarded_at_lobby_ = 0;         // since the cabin last left floor 0
  bool closing_ = false;             // the door, HALF, came from OPEN
  std::int64_t opening_began_ = -1;  // the cycle the doors last began to open, where they stand
};

}  // namespace traffic
