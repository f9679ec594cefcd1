/*
 * Reads what the elevator program wrote, checks it strictly and turns it into totals, text and an
 * SVG drawing. A reader hands out the text piece by piece; read_run_from() takes it through the
 * first report and then cycle by cycle, and a bookkeeper beside it follows each request from press
 * to clearing and fills the run. Text that departs from the expected form throws a rejection with
 * its line number. summary(), requests() and svg() work from the filled run alone, and what the
 * last two can show depends on what the reading was told to keep.
 */
#include "trace.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace trace {

// The limit counts bytes of the text, not the dots: with a limit of 5, "abcdefg" gives "abcde...",
// 8 bytes long. A text of just the limit is given whole.
std::string quoted(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return std::string(text);
  return std::string(text.substr(0, limit)) + "...";
}

namespace {

// The longest line the reader takes whole; the program's own lines are far shorter.
constexpr std::size_t longest_line = std::size_t{1} << 16U;
// A descriptor is read in blocks of this size.
constexpr std::size_t block_size = std::size_t{1} << 20U;

// Reads the output piece by piece, knowing every piece the program writes. The text
// comes whole, or from a descriptor a block at a time; only what is not taken yet is
// kept.
class reader {
 public:
  explicit reader(std::string_view text) : bytes_(text) {}
  explicit reader(int descriptor) : descriptor_(descriptor) {}

  // May read from the descriptor, since the end is known only once a read has returned nothing.
  bool at_end() { return !ensure(1); }
  bool next_is(std::string_view piece) {
    // A text that ends inside the piece does not match. Nothing is taken, so callers can try one
    // piece after another at the same place.
    return ensure(piece.size()) && bytes_.substr(at_, piece.size()) == piece;
  }
  bool take(std::string_view piece) {
    if (!next_is(piece)) return false;
    advance(piece.size());
    return true;
  }
  // The rest of the line, without its line feed, which is taken too. The view holds
  // until the next read.
  std::string_view take_line() {
    std::size_t end = std::string_view::npos;
    // What has been searched is not searched again: after each read the search goes on where it
    // stopped. The offset counts from at_, because ensure() may move the bytes and set at_ back to
    // 0.
    for (std::size_t searched = 0;;) {
      end = bytes_.find('\n', at_ + searched);
      if (end != std::string_view::npos) break;
      searched = bytes_.size() - at_;
      // Without this bound, input with no line feed would be kept in memory whole while its end
      // was looked for.
      if (searched > longest_line)
        fail("a line longer than any the program writes: \"" + quoted(bytes_.substr(at_)) + "\"");
      // Asking for one byte more than is there forces a read. Failure means the input ended, and
      // the program ends its lines with a line feed.
      if (!ensure(searched + 1)) fail("a line without its end");
    }
    const std::string_view line = bytes_.substr(at_, end - at_);
    at_ = end + 1;
    ++line_;
    return line;
  }
  std::size_t line() const { return line_; }
  // Rejects the text, naming the line where reading stands, or another.
  [[noreturn]] void fail(const std::string& what) const { fail_at(line_, what); }
  // Static, with the line given, for callers that find the fault after take_line() has already
  // moved line_ on. They save line() first.
  [[noreturn]] static void fail_at(std::size_t line, const std::string& what) {
    throw rejection{line, what};
  }

 private:
  // True when at least `count` bytes are there to take, reading more when it must.
  bool ensure(std::size_t count) {
    // A loop, because one read may bring fewer bytes than asked for, as a pipe does, and a piece
    // may need several.
    while (bytes_.size() - at_ < count) {
      // A reader of a whole text keeps descriptor_ at -1 and so ends here at once. After the end
      // of a descriptor, ended_ prevents another read.
      if (descriptor_ < 0 || ended_) return false;
      // Keep what is not taken yet, at the front, and read after it.
      const std::size_t kept = bytes_.size() - at_;
      // memmove, because the old and the new place may overlap in the same buffer. It comes before
      // the resize, while bytes_ still points into the buffer's present memory.
      if (kept > 0) std::memmove(buffer_.data(), bytes_.data() + at_, kept);
      // The buffer grows only when the kept bytes and a block do not fit. The kept part is less
      // than a piece or a line being looked for, so the size soon settles.
      if (buffer_.size() < kept + block_size) buffer_.resize(kept + block_size);
      ssize_t got = 0;
      // A read interrupted by a signal has taken nothing and is tried again. Other errors go to
      // the caller with their number.
      do {
        got = ::read(descriptor_, buffer_.data() + kept, block_size);
      } while (got < 0 && errno == EINTR);
      if (got < 0) throw read_failure{errno};
      if (got == 0) ended_ = true;
      // The view is set anew after each read, since the resize may have moved the buffer. Views
      // handed out earlier no longer hold from here on.
      bytes_ = std::string_view(buffer_.data(), kept + static_cast<std::size_t>(got));
      at_ = 0;
    }
    return true;
  }
  void advance(std::size_t count) {
    // Pieces may hold line feeds, so they are counted here; take_line() takes its own line feed
    // and counts it itself.
    line_ += static_cast<std::size_t>(
        std::count(bytes_.begin() + static_cast<std::ptrdiff_t>(at_),
                   bytes_.begin() + static_cast<std::ptrdiff_t>(at_ + count), '\n'));
    at_ += count;
  }

  // Either the caller's text, which must outlive the reader, or a view into buffer_. A copied
  // reader would still look into the first one's buffer, so readers are passed by reference.
  std::string_view bytes_;
  std::size_t at_ = 0;
  std::size_t line_ = 1;
  int descriptor_ = -1;
  bool ended_ = false;
  std::vector<char> buffer_;
};

// Taken in this order by read_panel(). The first entry also tells it that the panel starts over,
// so it must stay the line the menu opens with.
constexpr std::array<std::string_view, 6> menu = {
    "=== Control Panel ===\n",   "(f) Press a Floor button\n", "(u) Press an Up button\n",
    "(d) Press a Down button\n", "(e) End user input\n",       "======================\n"};
constexpr std::string_view selection_prompt = "Please enter your selection? ";
// The index of a prompt is the kind of its button, and the same index picks the press message, the
// label and the range of floors. These tables must keep one order.
constexpr std::array<std::string_view, 3> button_prompts = {
    "    Which floor button? ", "    Which up button? ", "    Which down button? "};
constexpr std::array<std::string_view, 3> press_messages = {
    "=User= Presses FLOOR button ", "=User= Presses UP button ", "=User= Presses DOWN button "};
constexpr std::array<std::string_view, 6> refusals = {" Floor button is already pressed \n",
                                                      " Up button is already pressed \n",
                                                      " Down button is already pressed \n",
                                                      "Invalid floor button\n",
                                                      "Invalid up button\n",
                                                      "Invalid down button\n"};
// read_run_from() counts stops and openings by the words "Motor stops" and "from Half to Open" in
// these lines, so a change of wording here has to be made there too.
constexpr std::array<std::string_view, 12> controller_lines = {
    "=Controller= Door opens from Closed to Half (while going up)\n",
    "=Controller= Door opens from Closed to Half (while going down)\n",
    "=Controller= Door opens from Half to Open (while going up)\n",
    "=Controller= Door opens from Half to Open (while going down)\n",
    "=Controller= Door closes from Open to Half\n",
    "=Controller= Door closes from Half to Closed\n",
    "=Controller= Motor starts winding\n",
    "=Controller= Motor starts unwinding\n",
    "=Controller= Changes direction to DOWN\n",
    "=Controller= Changes direction to UP\n",
    "=Controller= Motor stops to serve requests\n",
    "=Controller= Motor stops (no more requests)\n"};

// The index is the floor's number. The leading space belongs to the image, because the program
// writes the number two characters wide.
constexpr std::array<std::string_view, 7> floor_images = {" 0", " 1", " 2", " 3", " 4", " 5", " 6"};
static_assert(floor_images.size() == floors);
constexpr std::array<std::string_view, 3> motor_images = {"WINDING", "UNWINDING", "STOPPED"};
constexpr std::array<std::string_view, 2> direction_images = {"UP", "DOWN"};
// The index is cast to the door's enumerator, so the order must be that of the type. It runs from
// the most open to the closed, which draw_bands() relies on when it takes the smallest.
constexpr std::array<std::string_view, 3> door_images = {"OPEN", "HALF", "CLOSED"};
constexpr std::array<std::string_view, 3> button_labels = {
    "Enabled floor buttons -> ", "Enabled up buttons -> ", "Enabled down buttons -> "};

// Fields of 11 characters, each followed by a comma, after the label.
void read_buttons(reader& in, kind button, status& s) {
  const auto k = static_cast<std::size_t>(button);
  // Saved before take_line() moves on to the next line, so that a malformed field is reported
  // where it stands.
  const std::size_t line = in.line();
  if (!in.take(button_labels[k])) in.fail("expected \"" + std::string(button_labels[k]) + "\"");
  const std::string_view fields = in.take_line();
  // No button pressed leaves the rest of the line empty, and the loop does not run. Otherwise each
  // 12 bytes are ten spaces, a digit and a comma: "          3," marks floor 3.
  for (std::size_t at = 0; at < fields.size(); at += 12) {
    const std::string_view field = fields.substr(at, 12);
    // The size is tested first, as a cut last field would make the reads at 10 and 11 run past its
    // end. The range by kind keeps out buttons that do not exist, and keeps the index below within
    // the array.
    if (field.size() != 12 || field.substr(0, 10) != "          " || field[11] != ',' ||
        field[10] < '0' + first_floor[k] || field[10] > '0' + last_floor[k]) {
      reader::fail_at(line, "a malformed button field in \"" + quoted(fields) + "\"");
    }
    s.pressed[k][static_cast<std::size_t>(field[10] - '0')] = true;
  }
}

// The value after the label, one of the images; its index.
template <std::size_t N>
std::size_t read_value(std::string_view line, std::string_view label, std::size_t& at,
                       const std::array<std::string_view, N>& images, std::size_t line_number) {
  // `at` moves along the line from call to call, so the values must be read in the order in which
  // the line gives them.
  if (line.substr(at, label.size()) != label)
    reader::fail_at(line_number, "a malformed status line");
  at += label.size();
  for (std::size_t index = 0; index < N; ++index) {
    const std::string_view image = images[index];
    // The image must be followed by a comma or the end of the line; otherwise a longer word that
    // begins with an image would pass as that image.
    if (line.substr(at, image.size()) == image &&
        (at + image.size() == line.size() || line[at + image.size()] == ',')) {
      at += image.size();
      return index;
    }
  }
  reader::fail_at(line_number, "an unknown value in the status line \"" + quoted(line) + "\"");
}

status read_report(reader& in) {
  status s;
  if (!in.take("** System status **\n")) in.fail("expected a status report");
  const std::size_t line_number = in.line();
  const std::string_view line = in.take_line();
  std::size_t at = 0;
  s.floor = static_cast<int>(read_value(line, "Floor -> ", at, floor_images, line_number));
  // The word is taken from the table and not from the line, whose bytes may move with the next
  // read.
  s.motor = motor_images[read_value(line, ", Motor -> ", at, motor_images, line_number)];
  s.direction =
      direction_images[read_value(line, ", Direction -> ", at, direction_images, line_number)];
  s.door = static_cast<door>(read_value(line, ", Door -> ", at, door_images, line_number));
  // Anything after the door's image, such as a further field, rejects the report.
  if (at != line.size()) reader::fail_at(line_number, "a malformed status line");
  // The three button lines come in the program's fixed order: floor, up, down. Each call rejects
  // the text when its label is not next.
  read_buttons(in, kind::floor, s);
  read_buttons(in, kind::up, s);
  read_buttons(in, kind::down, s);
  if (!in.take("*******************\n")) in.fail("expected the end of the status report");
  return s;
}

bool same_state(const status& a, const status& b) {
  return a.floor == b.floor && a.motor == b.motor && a.direction == b.direction &&
         a.door == b.door && a.pressed == b.pressed;
}

// Follows the requests while the run is read: at most one per button is pending.
class bookkeeper {
 public:
  bookkeeper(run& r, const reading& what) : r_(r), what_(what) {}

  void begin_cycle(std::int64_t cycle, const status& latest) {
    // The floor at the end of the cycle before the window. The bands and the heat drawing start
    // from it, so that a move in the first drawn cycle shows from where it began.
    if (what_.keep_drawing && cycle == what_.from) r_.drawing.floor_before = latest.floor;
  }

  void press(kind button, int floor, std::int64_t cycle) {
    const std::size_t index = button_index(button, floor);
    // Overwrites the button's last request, which is no longer pending: read_panel() rejects a
    // press of a button that is still pressed. A cleared_in of -1 marks it as not served yet.
    current_[index] = {button, floor, cycle, -1};
    pending_[index] = true;
    sequence_[index] = next_sequence_++;
  }

  // The requests that the cycle's controller step cleared: pending, and no longer
  // pressed at its end.
  void end_cycle(std::int64_t cycle, const status& after) {
    // Requests cleared in the same cycle are recorded in the order of their index, by kind and
    // then by floor, not in the order of their presses.
    for (std::size_t index = 0; index < current_.size(); ++index) {
      if (!pending_[index]) continue;
      request& q = current_[index];
      // The report after the step is the evidence: a button still shown as pressed has not been
      // served.
      if (after.pressed[static_cast<std::size_t>(q.button)][static_cast<std::size_t>(q.floor)])
        continue;
      q.cleared_in = cycle;
      pending_[index] = false;
      waits& w = r_.served[static_cast<std::size_t>(q.button)];
      // Both ends count: pressed in cycle 3 and cleared in cycle 5 is a wait of 3.
      const std::int64_t wait = q.cleared_in - q.pressed_in + 1;
      ++w.count_of[wait];
      ++w.served;
      w.total += wait;
      // Kept when any part of the wait lies in the window, so a request pressed before it or
      // cleared after it is drawn too. Each button's requests come in order of time, as a button
      // is pressed anew only after its clearing.
      if (what_.keep_drawing && q.cleared_in >= what_.from && q.pressed_in <= what_.to)
        r_.drawing.requests.push_back(q);
      if (what_.keep_requests) r_.cleared.push_back(q);
    }
    const bool resting = after.motor == "STOPPED" && after.door == door::closed &&
                         after.pressed == decltype(after.pressed){};
    // Only the first cycle of an unbroken rest is kept: at rest in cycles 4 and 5, busy in 6, at
    // rest from 7 on gives 7.
    if (!resting) {
      r_.at_rest_from = -1;
    } else if (r_.at_rest_from < 0) {
      r_.at_rest_from = cycle;
    }
    if (what_.keep_drawing && cycle >= what_.from && cycle <= what_.to) {
      // One entry a cycle without gaps, so entry i is cycle from + i. The drawing functions count
      // on that.
      r_.drawing.cycles.push_back({static_cast<std::uint8_t>(after.floor), after.door});
    }
  }

  void finish() {
    // The slots stand by kind and floor, so the pending requests are put back into the order of
    // their presses by the number each got in press().
    std::vector<std::size_t> order;
    for (std::size_t index = 0; index < current_.size(); ++index) {
      if (pending_[index]) order.push_back(index);
    }
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return sequence_[a] < sequence_[b]; });
    for (const std::size_t index : order) {
      r_.pending.push_back(current_[index]);
      // These follow the served ones in the drawing's list. One pressed after the window is left
      // out.
      if (what_.keep_drawing && current_[index].pressed_in <= what_.to)
        r_.drawing.requests.push_back(current_[index]);
    }
    if (what_.keep_drawing) {
      r_.drawn = true;
      r_.drawing.from = what_.from;
      // The run may end before the window does. r_.cycles must have its final value by now, which
      // is why finish() is called last.
      r_.drawing.to = std::min(what_.to, r_.cycles);
    }
  }

 private:
  static std::size_t button_index(kind button, int floor) {
    // Kinds one after another, 7 floors each: kind 2 at floor 3 is 2 * 7 + 3 = 17, of 21 slots.
    // Slots for floors without such a button are never used.
    return static_cast<std::size_t>(button) * static_cast<std::size_t>(floors) +
           static_cast<std::size_t>(floor);
  }

  run& r_;
  // A reference, so the caller's reading must last as long as the bookkeeper.
  const reading& what_;
  static constexpr std::size_t buttons = 3 * static_cast<std::size_t>(floors);
  std::array<request, buttons> current_{};
  std::array<bool, buttons> pending_{};
  std::array<std::int64_t, buttons> sequence_{};
  std::int64_t next_sequence_ = 0;
};

// The run ended while the panel waited, by the end of input or a malformed number: the
// close's line feed, if any, and nothing after it.
void expect_end_of_run(reader& in) {
  // The result is not needed: the line feed may be missing, and the test that follows decides.
  in.take("\n");
  if (!in.at_end()) in.fail("output after the end of the run");
}

// The panel: menus, prompts, presses and refusals, until the selection that ends it.
// False when the run ended there.
bool read_panel(reader& in, bookkeeper& book, status& latest, std::int64_t cycle) {
  // Each round is one selection. A press or a refusal brings the menu again; the loop ends when
  // neither a button prompt nor the menu follows.
  for (;;) {
    for (const std::string_view line : menu) {
      if (!in.take(line)) in.fail("expected the control panel's menu");
    }
    if (!in.take(selection_prompt)) in.fail("expected \"Please enter your selection? \"");
    // The end of input in place of a selection ends the run here, and this cycle has no controller
    // step.
    if (in.at_end() || in.next_is("\n")) {
      expect_end_of_run(in);
      return false;
    }
    std::size_t which = button_prompts.size();
    // take() takes nothing when a prompt does not match, so trying all three in turn is harmless.
    // If none matches, `which` keeps the size of the table as its mark.
    for (std::size_t k = 0; k < button_prompts.size(); ++k) {
      if (in.take(button_prompts[k])) which = k;
    }
    if (which == button_prompts.size()) {
      if (in.next_is(menu[0])) continue;  // another selection
      // What comes next is not judged here: the caller expects a controller line, a cabin line or
      // a report.
      return true;                        // the panel has ended
    }
    if (in.at_end() || in.next_is("\n")) {
      expect_end_of_run(in);
      return false;
    }
    if (in.take(press_messages[which])) {
      // The field's line and the report's line are each saved before they are read, since both are
      // checked only after the reader has moved on.
      const std::size_t line_number = in.line();
      const std::string_view field = in.take_line();
      const auto button = static_cast<kind>(which);
      // Ten spaces and one digit, as in a report's button field but without the comma. The range
      // check must come before the digit serves as an index.
      if (field.size() != 11 || field.substr(0, 10) != "          " ||
          field[10] < '0' + first_floor[which] || field[10] > '0' + last_floor[which]) {
        reader::fail_at(line_number, "a malformed button number \"" + quoted(field) + "\"");
      }
      const int floor = field[10] - '0';
      bool& pressed = latest.pressed[which][static_cast<std::size_t>(floor)];
      if (pressed) reader::fail_at(line_number, "a press of a button that is pressed already");
      // Marks the press in the expected state itself, so that the report after it can be compared
      // as a whole. The caller goes on with the updated state.
      pressed = true;
      const std::size_t report_line = in.line();
      if (!same_state(read_report(in), latest)) {
        reader::fail_at(report_line, "a report that does not show the press alone");
      }
      // Only once the report has confirmed the press, and with the cycle whose controller step is
      // still to come.
      book.press(button, floor, cycle);
    } else if (std::none_of(refusals.begin(), refusals.end(),
                            [&](std::string_view refusal) { return in.take(refusal); })) {
      // Reached when no refusal matched. The search above takes the refusal it finds, so after a
      // match the loop goes straight on to the next menu.
      in.fail("expected a press, or a button refused");
    }
  }
}

run read_run_from(reader& in, const reading& what) {
  run r;
  bookkeeper book(r, what);
  r.start = read_report(in);
  // Carries the state through the run: read_panel() adds the presses to it, and the report at the
  // end of a cycle replaces it.
  status latest = r.start;
  for (std::int64_t cycle = 1; !in.at_end(); ++cycle) {
    book.begin_cycle(cycle, latest);
    // A cycle broken off in the panel is not counted, but its presses stay: after 4 whole cycles,
    // a press in the broken fifth is pending with cycle 5.
    if (!read_panel(in, book, latest, cycle)) break;
    // The controller step and the cabin step, at most one line each.
    if (in.next_is("=Controller= ")) {
      // Looks for the line without taking it, so an unknown one is reported at its own line
      // number. The prefix was tested before because a cycle may have no controller line.
      const auto* const line = std::find_if(controller_lines.begin(), controller_lines.end(),
                                            [&](std::string_view l) { return in.next_is(l); });
      if (line == controller_lines.end()) in.fail("an unknown controller line");
      in.take(*line);
      // Two controller lines hold these words, one for serving requests and one for no more
      // requests, and both count as stops. The openings likewise count for both directions.
      if (line->find("Motor stops") != std::string_view::npos) ++r.stops;
      if (line->find("from Half to Open") != std::string_view::npos) ++r.openings;
    }
    // One line is one floor travelled; `||` keeps a second cabin line from being taken in the same
    // cycle.
    if (in.take("=Elevator= Moves Up\n") || in.take("=Elevator= Moves Down\n")) ++r.moves;
    latest = read_report(in);
    // Set only after the closing report was read, so r.cycles counts whole cycles.
    r.cycles = cycle;
    book.end_cycle(cycle, latest);
    if (!in.take(" Continue? ")) in.fail("expected \" Continue? \"");
    // A line feed after the question is the close of the run. Without it, either the input ends
    // here, which the loop's condition sees, or the next cycle begins with its menu.
    if (in.take("\n")) {
      if (!in.at_end()) in.fail("output after the end of the run");
      break;
    }
  }
  book.finish();
  return r;
}

}  // namespace

run read_run(std::string_view text, const reading& what) {
  // The reader looks at the caller's text in place and does not copy it; the text must stay as it
  // is until the call returns.
  reader in(text);
  return read_run_from(in, what);
}

run read_run(int descriptor, const reading& what) {
  reader in(descriptor);
  return read_run_from(in, what);
}

namespace {

// --- Summary --------------------------------------------------------------------------

std::string number(double value) {
  std::array<char, 32> text{};
  std::snprintf(text.data(), text.size(), "%.1f", value);
  return text.data();
}

// The wait with the given place, from 0, in the waits sorted by length.
std::int64_t wait_at(const waits& w, std::int64_t place) {
  // Goes from the shortest wait up and takes off the counts it passes. With three waits of 1 and
  // two of 6, place 4 becomes 1 and gives 6. The 0 at the end is not reached for a place below
  // w.served.
  for (const auto& [wait, count] : w.count_of) {
    if (place < count) return wait;
    place -= count;
  }
  return 0;
}

}  // namespace

std::string summary(const run& r) {
  std::string out = "cycles: " + std::to_string(r.cycles) + "\n" +
                    "floors travelled: " + std::to_string(r.moves) + "\n" +
                    "stops: " + std::to_string(r.stops) + "\n" +
                    "door openings: " + std::to_string(r.openings) + "\n" +
                    "waits in cycles, from the cycle of the press to the one that cleared it, "
                    "both counted:\n";
  for (std::size_t k = 0; k < kind_names.size(); ++k) {
    const waits& w = r.served[k];
    out += "  " + std::string(kind_names[k]) + " buttons: " + std::to_string(w.served) + " served";
    // Guards the division by n and the read of the map's last entry, neither of which is possible
    // when nothing was served.
    if (w.served > 0) {
      const std::int64_t n = w.served;
      // An odd count has one middle wait, an even one two, whose mean is taken: waits of 2, 3, 4
      // and 8 give 3.5.
      const double median =
          n % 2 == 1 ? static_cast<double>(wait_at(w, n / 2))
                     : static_cast<double>(wait_at(w, n / 2 - 1) + wait_at(w, n / 2)) / 2.0;
      out += ", mean " + number(static_cast<double>(w.total) / static_cast<double>(n)) +
             ", median " + number(median) + ", maximum " +
             std::to_string(w.count_of.rbegin()->first);
    }
    out += "\n";
  }
  out += "pending at the end:";
  for (const request& q : r.pending) {
    out += "\n  " + std::string(kind_names[static_cast<std::size_t>(q.button)]) + " button " +
           std::to_string(q.floor) + ", pressed in cycle " + std::to_string(q.pressed_in);
  }
  out += r.pending.empty() ? " none\n" : "\n";
  return out;
}

std::string requests(const run& r) {
  std::string out = "requests served, in the order they were cleared:";
  // Filled only when the run was read with keep_requests; without it the list is empty and reads "
  // none".
  for (const request& q : r.cleared) {
    out += "\n  " + std::string(kind_names[static_cast<std::size_t>(q.button)]) + " " +
           std::to_string(q.floor) + ": pressed in cycle " + std::to_string(q.pressed_in) +
           ", cleared in cycle " + std::to_string(q.cleared_in) + ", waited " +
           std::to_string(q.cleared_in - q.pressed_in + 1) + " cycles";
  }
  out += r.cleared.empty() ? " none\n" : "\n";
  // -1 stands for a run that was still busy at its end, or had no whole cycle.
  out += r.at_rest_from < 0
             ? "not at rest at the end\n"
             : "at rest from the end of cycle " + std::to_string(r.at_rest_from) + "\n";
  return out;
}

// --- Diagram --------------------------------------------------------------------------

namespace {

// Every number in the drawing has one decimal.
std::string n1(double value) {
  std::array<char, 32> text{};
  std::snprintf(text.data(), text.size(), "%.1f", value);
  return text.data();
}

void append(std::string& out, std::initializer_list<std::string_view> pieces) {
  // The views may point into temporary strings made in the call, as n1() gives them. Those last
  // until the call's full expression ends, so the pieces are copied here and never kept.
  for (const std::string_view piece : pieces)
    out += piece;
}

constexpr std::array<const char*, 3> request_colours = {"#457b9d", "#e76f51", "#7b2cbf"};
// Request bars sit beside the floor line, clear of the cabin: up requests and floor
// requests above it, down requests below.
constexpr std::array<double, 3> request_offsets = {-8, -15, 9};
constexpr std::array<const char*, 3> door_colours = {"#2a9d8f", "#e9c46a", "#264653"};
constexpr std::array<const char*, 3> door_labels = {"door open", "door half open", "door closed"};
constexpr std::array<const char*, 3> door_classes = {"OPEN", "HALF", "CLOSED"};

// At most this many columns are drawn; a longer window is drawn a few cycles a column.
constexpr std::int64_t most_columns = 1800;
// Below this width of a cycle the cabin is drawn as bands, not as a path with doors.
constexpr double narrowest_detail = 6;

// The geometry shared by the drawing functions: svg() sets the window, the columns and the width
// once, and the functions turn cycles and floors into coordinates with it.
struct layout {
  std::int64_t from = 1;        // the first cycle drawn
  std::int64_t count = 0;       // cycles drawn
  std::int64_t per_column = 1;  // cycles in a column
  std::int64_t columns = 0;
  double left = 64, top = 48, floor_height = 48, width = 720;
  [[nodiscard]] double column_width() const {
    // An empty window has no columns; counting at least one keeps the division defined and lets
    // the axes be drawn.
    return width / static_cast<double>(std::max<std::int64_t>(columns, 1));
  }
  [[nodiscard]] double cycle_width() const {
    return column_width() / static_cast<double>(per_column);
  }
  [[nodiscard]] double height() const { return (floors - 1) * floor_height; }
  // The middle of the cycle, which may lie outside the window.
  [[nodiscard]] double x(std::int64_t cycle) const {
    // Half a cycle is added to reach the middle: with cycles 24 wide, the first one drawn lies at
    // 64 + 12 = 76.
    return left + (static_cast<double>(cycle - from) + 0.5) * cycle_width();
  }
  [[nodiscard]] double column_left(std::int64_t column) const {
    return left + static_cast<double>(column) * column_width();
  }
  // SVG counts y downwards, so the top floor comes first: floor 6 at 48, floor 0 at 48 + 6 * 48 =
  // 336.
  [[nodiscard]] double y(double floor) const { return top + (floors - 1 - floor) * floor_height; }
  [[nodiscard]] std::int64_t column_of(std::int64_t cycle) const {
    // Needs at least one column, as clamp must not get an upper bound below its lower one.
    // draw_requests() returns early for an empty window for that reason.
    return std::clamp<std::int64_t>((cycle - from) / per_column, 0, columns - 1);
  }
};

// Cycle labels on a round step (1, 2 or 5 times a power of ten) wide enough for the
// widest label.
std::int64_t tick_step(const layout& at) {
  const std::size_t digits = std::to_string(at.from + at.count).size();
  // About 7 units a digit and 12 between labels. For cycles 1 to 30, each 24 wide, two digits need
  // 26: a step of 1 gives 24, too little, and 2 gives 48.
  const double room = 7.0 * static_cast<double>(digits) + 12.0;
  for (std::int64_t power = 1;; power *= 10) {
    for (const std::int64_t factor : {1, 2, 5}) {
      if (static_cast<double>(factor * power) * at.cycle_width() >= room) return factor * power;
    }
  }
}

void draw_axes(std::string& out, const layout& at, const std::string& title) {
  const double bottom = at.top + at.height();
  for (int f = 0; f < floors; ++f) {
    out += "<line x1=\"" + n1(at.left) + "\" y1=\"" + n1(at.y(f)) + "\" x2=\"" +
           n1(at.left + at.width) + "\" y2=\"" + n1(at.y(f)) + "\" stroke=\"#dddddd\"/>\n";
    out += "<text x=\"" + n1(at.left - 10) + "\" y=\"" + n1(at.y(f) + 4) +
           "\" text-anchor=\"end\">" + std::to_string(f) + "</text>\n";
  }
  const std::int64_t step = tick_step(at);
  // Rounds the first cycle up to a multiple of the step: from 101 with step 50 the first tick is
  // 150, from 100 it is 100 itself.
  const std::int64_t first_tick = (at.from + step - 1) / step * step;
  for (std::int64_t cycle = first_tick; cycle < at.from + at.count; cycle += step) {
    out += "<line class=\"tick\" x1=\"" + n1(at.x(cycle)) + "\" y1=\"" + n1(bottom) + "\" x2=\"" +
           n1(at.x(cycle)) + "\" y2=\"" + n1(bottom + 5) + "\" stroke=\"#333333\"/>\n";
    out += "<text x=\"" + n1(at.x(cycle)) + "\" y=\"" + n1(bottom + 18) +
           "\" text-anchor=\"middle\">" + std::to_string(cycle) + "</text>\n";
  }
  out += "<text x=\"" + n1(at.left + at.width / 2) + "\" y=\"" + n1(bottom + 36) +
         "\" text-anchor=\"middle\">cycle</text>\n";
  out += "<text x=\"18\" y=\"" + n1(at.top + at.height() / 2) +
         "\" text-anchor=\"middle\" transform=\"rotate(-90 18 " + n1(at.top + at.height() / 2) +
         ")\">floor</text>\n";
  out += "<text x=\"" + n1(at.left) + "\" y=\"24\" font-size=\"14\">" + title + "</text>\n";
}

// The requests of each kind as bars from the press to the clearing, merged where they
// share a column; those still pending at the end run on past the last cycle.
std::array<std::array<bool, 2>, 3> draw_requests(std::string& out, const run& r, const layout& at) {
  // Tells svg() which kinds and states were drawn, so that the legend names those alone.
  std::array<std::array<bool, 2>, 3> drawn{};  // [kind][pending]
  if (at.count == 0) return drawn;
  const std::int64_t last = at.from + at.count - 1;
  // With single cycles wide enough, each bar is cut by one unit at both ends, so that bars in
  // neighbouring cycles stay apart. In narrow columns the cut would eat the bar.
  const double gap = at.per_column == 1 && at.cycle_width() >= narrowest_detail ? 1.0 : 0.0;
  for (std::size_t k = 0; k < 3; ++k) {
    // Served and pending requests go into separate paths, since the dashes apply to a whole path.
    for (const bool pending : {false, true}) {
      std::string path;
      for (int f = first_floor[k]; f <= last_floor[k]; ++f) {
        std::int64_t open_from = -1;
        std::int64_t open_to = -1;
        // Writes the bar being gathered, if there is one, and marks that none is open. It runs
        // before a new bar begins and once more after the last request of a floor.
        const auto flush = [&] {
          if (open_from < 0) return;
          const double x1 = at.column_left(open_from) + gap;
          double x2 = at.column_left(open_to + 1) - gap;
          if (pending) x2 += 10;  // the open end
          append(path, {"M", n1(x1), " ", n1(at.y(f) + request_offsets[k]), "H", n1(x2)});
          open_from = -1;
        };
        for (const request& q : r.drawing.requests) {
          if (static_cast<std::size_t>(q.button) != k || q.floor != f) continue;
          if ((q.cleared_in < 0) != pending) continue;
          // Against the last cycle drawn, not the end of the window asked for: a press in a cycle
          // that was broken off lies after it and gets no bar.
          if (q.pressed_in > last || (q.cleared_in >= 0 && q.cleared_in < at.from)) continue;
          // Cut to the window at both sides; a request still pending runs to the last cycle drawn.
          const std::int64_t begin = at.column_of(std::max(q.pressed_in, at.from));
          const std::int64_t end = at.column_of(q.cleared_in < 0 ? last : q.cleared_in);
          if (open_from >= 0 && begin <= open_to && gap == 0.0) {
            open_to = std::max(open_to, end);
            continue;
          }
          flush();
          open_from = begin;
          open_to = end;
        }
        flush();
      }
      if (path.empty()) continue;
      drawn[k][pending ? 1 : 0] = true;
      out += "<path class=\"request " + std::string(kind_names[k]) +
             (pending ? " pending" : " served") + "\" d=\"" + path + "\" stroke=\"" +
             request_colours[k] + "\" stroke-width=\"4\" stroke-opacity=\"0.7\" fill=\"none\"" +
             (pending ? " stroke-dasharray=\"6 3\"" : "") + "/>\n";
    }
  }
  return drawn;
}

// One cycle a point: the cabin's path, and its door at each point.
std::array<bool, 3> draw_path(std::string& out, const run& r, const layout& at) {
  std::array<bool, 3> doors{};
  out +=
      "<polyline class=\"path\" fill=\"none\" stroke=\"#222222\" stroke-width=\"1.5\" "
      "points=\"";
  for (std::int64_t i = 0; i < at.count; ++i) {
    const cycle_end& c = r.drawing.cycles[static_cast<std::size_t>(i)];
    out += (i > 0 ? " " : "") + n1(at.x(at.from + i)) + "," + n1(at.y(c.floor));
  }
  out += "\"/>\n";
  // Three tenths of a cycle's width within bounds: 6 wide gives 1.8, raised to 2, and 24 wide
  // gives 7.2, lowered to 5.
  const double radius = std::clamp(at.cycle_width() * 0.3, 2.0, 5.0);
  // A second pass, because later elements are painted over earlier ones and the door marks must
  // lie on top of the path.
  for (std::int64_t i = 0; i < at.count; ++i) {
    const cycle_end& c = r.drawing.cycles[static_cast<std::size_t>(i)];
    const auto d = static_cast<std::size_t>(c.door);
    doors[d] = true;
    out += "<circle class=\"door " + std::string(door_classes[d]) + "\" cx=\"" +
           n1(at.x(at.from + i)) + "\" cy=\"" + n1(at.y(c.floor)) + "\" r=\"" + n1(radius) +
           "\" fill=\"" + door_colours[d] + "\"/>\n";
  }
  return doors;
}

// A column a band: the floors the cabin covered in its cycles, coloured by the most
// open the door stood at the end of one of them.
std::array<bool, 3> draw_bands(std::string& out, const run& r, const layout& at) {
  // One path for each state of the door, so the drawing has at most three band elements however
  // many columns there are.
  std::array<std::string, 3> paths;
  int previous = r.drawing.floor_before;
  for (std::int64_t column = 0; column < at.columns; ++column) {
    // Starts from where the cabin stood at the end of the column before, so a move between two
    // columns is covered and the bands join up.
    int low = previous;
    int high = previous;
    auto door = door::closed;
    const std::int64_t end = std::min(at.count, (column + 1) * at.per_column);
    for (std::int64_t i = column * at.per_column; i < end; ++i) {
      const cycle_end& c = r.drawing.cycles[static_cast<std::size_t>(i)];
      low = std::min<int>(low, c.floor);
      high = std::max<int>(high, c.floor);
      // A smaller value is a more open door. Starting from closed, the most open state in the
      // column wins.
      door = std::min(door, c.door);
      previous = c.floor;
    }
    // Three units are added above and below, so a cabin that stayed at one floor still gives a
    // band 6 high.
    append(paths[static_cast<std::size_t>(door)],
           {"M", n1(at.column_left(column)), " ", n1(at.y(high) - 3), "h", n1(at.column_width()),
            "V", n1(at.y(low) + 3), "h", n1(-at.column_width()), "z"});
  }
  std::array<bool, 3> doors{};
  for (std::size_t d = 0; d < 3; ++d) {
    if (paths[d].empty()) continue;
    doors[d] = true;
    out += "<path class=\"band " + std::string(door_classes[d]) + "\" d=\"" + paths[d] +
           "\" fill=\"" + door_colours[d] + "\"/>\n";
  }
  return doors;
}

// Shares of a column's cycles are drawn in four steps of opacity; any share shows.
constexpr int share_levels = 4;
int share_level(std::int64_t part, std::int64_t whole) {
  // Rounds up, so one cycle of many still gives level 1: 1 of 10 is (4 + 9) / 10 = 1, 5 of 10 is
  // 2, 10 of 10 is 4. Only 0 gives level 0. `whole` must be above 0.
  return static_cast<int>((part * share_levels + whole - 1) / whole);
}
std::string opacity(int level) {
  return n1(static_cast<double>(level) / share_levels);
}

// Cells of a row, joined where neighbours are drawn alike: a path per look.
struct cell_rows {
  // Cells with the same look and level share one path, so the number of elements is bounded by
  // looks and levels and not by the length of the run.
  std::map<std::pair<std::size_t, int>, std::string> paths;  // (look, level): path
  void add(std::size_t look, int level, double x1, double x2, double y1, double y2) {
    append(paths[{look, level}],
           {"M", n1(x1), " ", n1(y1), "H", n1(x2), "V", n1(y2), "H", n1(x1), "z"});
  }
};

// A column a cycle range of several cycles: at each floor, how long the cabin stood
// there (the opacity) and whether the door opened there (the colour).
std::array<bool, 3> draw_heat(std::string& out, const run& r, const layout& at) {
  // These two are also indices into the door tables for class, colour and legend, so they must
  // match the positions of closed and open there.
  constexpr std::size_t visited = 2;  // the door stayed shut there: the closed colour
  constexpr std::size_t opened = 0;
  // Behind the cells, faintly, the floors the cabin covered in each column.
  std::string cover;
  // Carried across columns: each column's range begins at the floor where the one before ended, so
  // travel between columns is covered.
  int previous = r.drawing.floor_before;
  for (std::int64_t column = 0; column < at.columns; ++column) {
    int low = previous;
    int high = previous;
    const std::int64_t end = std::min(at.count, (column + 1) * at.per_column);
    for (std::int64_t i = column * at.per_column; i < end; ++i) {
      previous = r.drawing.cycles[static_cast<std::size_t>(i)].floor;
      low = std::min(low, previous);
      high = std::max(high, previous);
    }
    append(cover, {"M", n1(at.column_left(column)), " ", n1(at.y(high)), "H",
                   n1(at.column_left(column + 1)), "V", n1(at.y(low)), "H",
                   n1(at.column_left(column)), "z"});
  }
  if (!cover.empty()) {
    out += "<path class=\"cover\" d=\"" + cover + "\" fill=\"#8d99ae\" fill-opacity=\"0.3\"/>\n";
  }
  cell_rows cells;
  for (int f = 0; f < floors; ++f) {
    // Neighbouring columns that look alike are gathered into one cell, held as its look, level and
    // first column. Level 0 stands for a stretch without the cabin.
    std::size_t run_look = 0;
    int run_level = 0;
    std::int64_t run_from = 0;
    const auto flush = [&](std::int64_t column) {
      if (run_level > 0) {
        cells.add(run_look, run_level, at.column_left(run_from), at.column_left(column),
                  at.y(f) - 5, at.y(f) + 5);
      }
    };
    for (std::int64_t column = 0; column < at.columns; ++column) {
      std::int64_t here = 0;
      bool door_opened = false;
      const std::int64_t begin = column * at.per_column;
      // The last column may hold fewer cycles than the others, and its share is taken of those it
      // has.
      const std::int64_t end = std::min(at.count, begin + at.per_column);
      for (std::int64_t i = begin; i < end; ++i) {
        const cycle_end& c = r.drawing.cycles[static_cast<std::size_t>(i)];
        if (c.floor != f) continue;
        ++here;
        // Only a door fully open at the end of a cycle counts as opened; one that was half open
        // does not.
        door_opened = door_opened || c.door == door::open;
      }
      const int level = here == 0 ? 0 : share_level(here, end - begin);
      const std::size_t look = door_opened ? opened : visited;
      // The look matters only where there is something to draw, so empty columns join whatever
      // look they were given. Column 0 starts the first stretch with nothing before it to write.
      if (column == 0 || level != run_level || (level > 0 && look != run_look)) {
        if (column > 0) flush(column);
        run_look = look;
        run_level = level;
        run_from = column;
      }
    }
    // The last stretch has no change after it to end it, so it is written here up to the right
    // edge.
    flush(at.columns);
  }
  std::array<bool, 3> doors{};
  for (const auto& [look_level, path] : cells.paths) {
    doors[look_level.first] = true;
    out += "<path class=\"stay " + std::string(door_classes[look_level.first]) + "\" d=\"" + path +
           "\" fill=\"" + door_colours[look_level.first] + "\" fill-opacity=\"" +
           opacity(look_level.second) + "\"/>\n";
  }
  return doors;
}

// A request bar per button whose opacity is the share of the column's cycles during which
// the button was pressed; those still pending at the end dashed.
std::array<std::array<bool, 2>, 3> draw_heat_requests(std::string& out, const run& r,
                                                      const layout& at) {
  std::array<std::array<bool, 2>, 3> drawn{};
  const std::int64_t last = at.from + at.count - 1;
  for (std::size_t k = 0; k < 3; ++k) {
    for (const bool pending : {false, true}) {
      std::map<int, std::string> paths;  // level: path
      for (int f = first_floor[k]; f <= last_floor[k]; ++f) {
        // Cycles pressed, by column, for one button. A button's requests never overlap, so a sum
        // does not exceed the cycles in its column and the level stays within 4.
        std::vector<std::int64_t> pressed(static_cast<std::size_t>(at.columns), 0);
        for (const request& q : r.drawing.requests) {
          if (static_cast<std::size_t>(q.button) != k || q.floor != f) continue;
          if ((q.cleared_in < 0) != pending) continue;
          const std::int64_t begin = std::max(q.pressed_in, at.from);
          const std::int64_t end = q.cleared_in < 0 ? last : std::min(q.cleared_in, last);
          // Goes a column at a time, not a cycle at a time. With 2 cycles a column from cycle 1, a
          // request over cycles 2 to 5 adds 1, 2 and 1 to the first three columns. One pressed
          // after the last drawn cycle begins past its end and adds nothing.
          for (std::int64_t cycle = begin; cycle <= end;) {
            const std::int64_t column = at.column_of(cycle);
            const std::int64_t column_end =
                std::min(end, at.from + (column + 1) * at.per_column - 1);
            pressed[static_cast<std::size_t>(column)] += column_end - cycle + 1;
            cycle = column_end + 1;
          }
        }
        int run_level = 0;
        std::int64_t run_from = 0;
        const double y = at.y(f) + request_offsets[k];
        // Runs one round past the last column: there the level is 0 and the test below lets it
        // through, so a bar that reaches the edge is written too. `pressed` is not read in that
        // round.
        for (std::int64_t column = 0; column <= at.columns; ++column) {
          const std::int64_t cycles_in_column =
              std::min(at.count, (column + 1) * at.per_column) - column * at.per_column;
          const int level =
              column == at.columns || pressed[static_cast<std::size_t>(column)] == 0
                  ? 0
                  : share_level(pressed[static_cast<std::size_t>(column)], cycles_in_column);
          if (column < at.columns && level == run_level) continue;
          if (run_level > 0) {
            double x2 = at.column_left(column);
            // Only a bar that reaches the right edge runs on past it; earlier pieces of the same
            // request end where their level changes.
            if (pending && column == at.columns) x2 += 10;  // the open end
            append(paths[run_level], {"M", n1(at.column_left(run_from)), " ", n1(y), "H", n1(x2)});
          }
          run_level = level;
          run_from = column;
        }
      }
      for (const auto& [level, path] : paths) {
        drawn[k][pending ? 1 : 0] = true;
        out += "<path class=\"request " + std::string(kind_names[k]) +
               (pending ? " pending" : " served") + "\" d=\"" + path + "\" stroke=\"" +
               request_colours[k] + "\" stroke-width=\"4\" stroke-opacity=\"" + opacity(level) +
               "\" fill=\"none\"" + (pending ? " stroke-dasharray=\"6 3\"" : "") + "/>\n";
      }
    }
  }
  return drawn;
}

}  // namespace

std::string svg(const run& r) {
  layout at;
  at.from = r.drawing.from;
  // Zero when the run was read without keep_drawing or ended before the window; the axes are still
  // drawn, and for a run that has cycles the title says that none is drawn.
  at.count = static_cast<std::int64_t>(r.drawing.cycles.size());
  // Rounded up, so the columns never exceed the limit: 1800 cycles stay at 1 a column, 1801 take 2
  // and make 901 columns.
  at.per_column = std::max<std::int64_t>(1, (at.count + most_columns - 1) / most_columns);
  at.columns = (at.count + at.per_column - 1) / at.per_column;
  // 24 units a cycle within bounds: up to 30 cycles share 720, and from 75 on the width stays at
  // 1800 and the cycles get narrower.
  at.width = std::clamp(static_cast<double>(at.count) * 24.0, 720.0, 1800.0);
  // With these widths, up to 300 cycles are drawn as a path with door marks, 301 to 1800 as bands,
  // and more as shares of columns.
  const bool detailed = at.cycle_width() >= narrowest_detail;
  const bool aggregated = at.per_column > 1;

  std::string title = "Elevator run: " + std::to_string(r.cycles) + " cycles";
  // The title names the window only when it leaves out some of the run's cycles.
  if (at.from > 1 || at.from + at.count - 1 < r.cycles) {
    title += at.count == 0 ? ", none of them drawn"
                           : ", cycles " + std::to_string(at.from) + " to " +
                                 std::to_string(at.from + at.count - 1) + " drawn";
  }
  if (at.per_column > 1) title += ", " + std::to_string(at.per_column) + " cycles a column";
  const double legend_top = at.top + at.height() + 56;  // rows: the cabin, served, pending
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + n1(at.left + at.width + 24) +
         "\" height=\"" + n1(legend_top + 84) + "\" font-family=\"sans-serif\" font-size=\"12\">\n";
  out += "<title>" + title + "</title>\n";
  out += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  draw_axes(out, at, title);
  const auto doors = detailed     ? draw_path(out, r, at)
                     : aggregated ? draw_heat(out, r, at)
                                  : draw_bands(out, r, at);
  // After the cabin, so the request bars are painted over it. The choice goes by columns alone, as
  // bands and path both have one cycle a column.
  const auto requests = aggregated ? draw_heat_requests(out, r, at) : draw_requests(out, r, at);

  // The legend: what is drawn, and nothing else.
  double x = at.left;
  double row = legend_top;
  // Puts a mark and its label at x and then moves x past them, reckoning 7 units a character.
  // Callers build the mark from x before the call, so mark and label start at the same place.
  const auto entry = [&](const std::string& mark, const std::string& label) {
    out += mark + "<text x=\"" + n1(x + 18) + "\" y=\"" + n1(row + 4) + "\">" + label + "</text>\n";
    x += 18 + 7.0 * static_cast<double>(label.size()) + 20;
  };
  const auto swatch = [&](const char* colour, double thickness, bool dashed) {
    return "<line x1=\"" + n1(x) + "\" y1=\"" + n1(row) + "\" x2=\"" + n1(x + 14) + "\" y2=\"" +
           n1(row) + "\" stroke=\"" + colour + "\" stroke-width=\"" + n1(thickness) + "\"" +
           (dashed ? " stroke-dasharray=\"4 2\"" : "") + "/>";
  };
  if (detailed && at.count > 0) entry(swatch("#222222", 1.5, false), "cabin");
  if (aggregated) {
    entry("<rect x=\"" + n1(x) + "\" y=\"" + n1(row - 5) +
              "\" width=\"14\" height=\"10\" fill=\"#8d99ae\" fill-opacity=\"0.3\"/>",
          "floors covered");
  }
  for (std::size_t d = 0; d < 3; ++d) {
    // For the shares of columns only the entries for open and closed can be set, which is why two
    // labels are enough there.
    if (!doors[d]) continue;
    if (detailed) {
      entry("<circle cx=\"" + n1(x + 7) + "\" cy=\"" + n1(row) + "\" r=\"5\" fill=\"" +
                door_colours[d] + "\"/>",
            door_labels[d]);
    } else {
      entry("<rect x=\"" + n1(x) + "\" y=\"" + n1(row - 5) +
                "\" width=\"14\" height=\"10\" fill=\"" + door_colours[d] + "\"/>",
            aggregated ? (d == 0 ? "time at a floor where the door opened"
                                 : "time at a floor, the door shut there")
                       : std::string("floors covered, ") + door_labels[d]);
    }
  }
  // A row for served requests and one for pending ones, each 22 lower and starting at the left
  // again. An empty row keeps its place, so the rows stay put from drawing to drawing.
  for (const std::size_t pending : {0UL, 1UL}) {
    x = at.left;
    row += 22;
    for (std::size_t k = 0; k < 3; ++k) {
      if (!requests[k][pending]) continue;
      entry(swatch(request_colours[k], 4, pending == 1),
            std::string(kind_names[k]) +
                (pending == 1 ? " request, pending at the end" : " request, press to service"));
    }
  }
  if (aggregated) {
    x = at.left;
    row += 22;
    // Without a mark, the sentence still starts 18 units in, in line with the labels above. It
    // lies 66 below the legend's top, within the 84 that the height allows.
    entry("", "The darker a mark, the larger the share of the column's cycles it stands for.");
  }
  out += "</svg>\n";
  return out;
}

}  // namespace trace
