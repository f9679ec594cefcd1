#include "reader.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bookkeeper.hpp"
#include "console/console.hpp"

namespace trace {

std::string quoted(std::string_view text, std::size_t limit) {
  std::string shown;
  for (const char c : text.substr(0, limit)) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7F && byte != '\\') {
      shown += c;
      continue;
    }
    std::array<char, 5> escape{};
    std::snprintf(escape.data(), escape.size(), "\\x%02X", byte);
    shown += escape.data();
  }
  return text.size() <= limit ? shown : shown + "...";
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
  explicit reader(std::string_view text, std::size_t first_line = 1)
      : bytes_(text), line_(first_line) {}
  explicit reader(int descriptor) : descriptor_(descriptor) {}

  bool at_end() { return !ensure(1); }
  bool next_is(std::string_view piece) {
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
    for (std::size_t searched = 0;;) {
      end = bytes_.find('\n', at_ + searched);
      if (end != std::string_view::npos) break;
      searched = bytes_.size() - at_;
      if (searched > longest_line)
        fail("a line longer than any the program writes: \"" + quoted(bytes_.substr(at_)) + "\"");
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
  [[noreturn]] static void fail_at(std::size_t line, const std::string& what) {
    throw rejection{line, what};
  }

 private:
  // True when at least `count` bytes are there to take, reading more when it must.
  bool ensure(std::size_t count) {
    while (bytes_.size() - at_ < count) {
      if (descriptor_ < 0 || ended_) return false;
      // Keep what is not taken yet, at the front, and read after it.
      const std::size_t kept = bytes_.size() - at_;
      if (kept > 0) std::memmove(buffer_.data(), bytes_.data() + at_, kept);
      if (buffer_.size() < kept + block_size) buffer_.resize(kept + block_size);
      ssize_t got = 0;
      do {
        got = ::read(descriptor_, buffer_.data() + kept, block_size);
      } while (got < 0 && errno == EINTR);
      if (got < 0) throw read_failure{errno};
      if (got == 0) ended_ = true;
      bytes_ = std::string_view(buffer_.data(), kept + static_cast<std::size_t>(got));
      at_ = 0;
    }
    return true;
  }
  void advance(std::size_t count) {
    line_ += static_cast<std::size_t>(
        std::count(bytes_.begin() + static_cast<std::ptrdiff_t>(at_),
                   bytes_.begin() + static_cast<std::ptrdiff_t>(at_ + count), '\n'));
    at_ += count;
  }

  std::string_view bytes_;
  std::size_t at_ = 0;
  std::size_t line_ = 1;
  int descriptor_ = -1;
  bool ended_ = false;
  std::vector<char> buffer_;
};

// The pieces the program writes, as the reader meets them: each line with its line feed.
template <std::size_t N>
constexpr std::array<std::string, N> with_line_feeds(const std::array<std::string_view, N>& lines) {
  std::array<std::string, N> ended;
  for (std::size_t index = 0; index < N; ++index)
    ended[index] = std::string(lines[index]) + "\n";
  return ended;
}
const auto menu = with_line_feeds(texts::menu);
const auto controller_lines = with_line_feeds(texts::controller_lines);
const std::string report_title = std::string(texts::report_title) + "\n";
const std::string report_end = std::string(texts::report_end) + "\n";
const std::string moves_up = std::string(texts::moves_up) + "\n";
const std::string moves_down = std::string(texts::moves_down) + "\n";
const std::string motor_label = std::string(texts::separator) + std::string(texts::motor_label);
const std::string direction_label =
    std::string(texts::separator) + std::string(texts::direction_label);
const std::string door_label = std::string(texts::separator) + std::string(texts::door_label);

constexpr std::array<std::string_view, 7> floor_images = {" 0", " 1", " 2", " 3", " 4", " 5", " 6"};
static_assert(floor_images.size() == floors);

// A button's number as the program writes it: right-justified in the console's default
// width, a floor that has a button of the kind.
constexpr auto number_width = static_cast<std::size_t>(console::default_width);
bool is_button_number(std::string_view field, const texts::button_texts& kind) {
  return field.size() == number_width && field.find_first_not_of(' ') == number_width - 1 &&
         field.back() >= '0' + kind.first && field.back() <= '0' + kind.last;
}

// Fields of the default width, each followed by a comma, after the label.
void read_buttons(reader& in, button_kind button, snapshot::state& s) {
  const auto k = static_cast<std::size_t>(button);
  const texts::button_texts& kind = texts::of(button);
  const std::size_t line = in.line();
  if (!in.take(kind.report_label)) in.fail("expected \"" + std::string(kind.report_label) + "\"");
  const std::string_view fields = in.take_line();
  // Each field is a number and a comma.
  for (std::size_t at = 0; at < fields.size(); at += number_width + 1) {
    const std::string_view field = fields.substr(at, number_width + 1);
    if (field.size() != number_width + 1 || field.back() != ',' ||
        !is_button_number(field.substr(0, number_width), kind)) {
      reader::fail_at(line, "a malformed button field in \"" + quoted(fields) + "\"");
    }
    s.pressed[k][static_cast<std::size_t>(field[number_width - 1] - '0')] = true;
  }
}

// The value after the label, one of the images; its index.
template <std::size_t N>
std::size_t read_value(std::string_view line, std::string_view label, std::size_t& at,
                       const std::array<std::string_view, N>& images, std::size_t line_number) {
  if (line.substr(at, label.size()) != label)
    reader::fail_at(line_number, "a malformed status line");
  at += label.size();
  for (std::size_t index = 0; index < N; ++index) {
    const std::string_view image = images[index];
    if (line.substr(at, image.size()) == image &&
        (at + image.size() == line.size() || line[at + image.size()] == ',')) {
      at += image.size();
      return index;
    }
  }
  reader::fail_at(line_number, "an unknown value in the status line \"" + quoted(line) + "\"");
}

// The state a status report shows; the controller's flag is not among it.
snapshot::state read_report(reader& in) {
  snapshot::state s;
  if (!in.take(report_title)) in.fail("expected a status report");
  const std::size_t line_number = in.line();
  const std::string_view line = in.take_line();
  std::size_t at = 0;
  s.floor = static_cast<int>(read_value(line, texts::floor_label, at, floor_images, line_number));
  s.motor =
      static_cast<motor_type>(read_value(line, motor_label, at, texts::motor_images, line_number));
  s.direction = static_cast<direction_package::direction_type>(
      read_value(line, direction_label, at, texts::direction_images, line_number));
  s.door =
      static_cast<door_type>(read_value(line, door_label, at, texts::door_images, line_number));
  if (at != line.size()) reader::fail_at(line_number, "a malformed status line");
  for (const button_kind kind : texts::button_kinds)
    read_buttons(in, kind, s);
  if (!in.take(report_end)) in.fail("expected the end of the status report");
  return s;
}

// The state a controller line leads to from the state it was written in: its event's
// change, and the buttons that an opening door clears here for its direction.
snapshot::state after_controller_line(snapshot::state s, std::string_view said) {
  const auto clear_here = [&](button_kind landing) {
    const auto here = static_cast<std::size_t>(s.floor);
    if (s.floor < 0 || here >= snapshot::floors) return;
    s.pressed[static_cast<std::size_t>(button_kind::floor)][here] = false;
    s.pressed[static_cast<std::size_t>(landing)][here] = false;
  };
  using direction_package::direction_type;
  if (said == texts::opens_half_going_up || said == texts::opens_fully_going_up) {
    s.door = said == texts::opens_half_going_up ? door_type::HALF : door_type::OPEN;
    clear_here(button_kind::up);
  } else if (said == texts::opens_half_going_down || said == texts::opens_fully_going_down) {
    s.door = said == texts::opens_half_going_down ? door_type::HALF : door_type::OPEN;
    clear_here(button_kind::down);
  } else if (said == texts::closes_half) {
    s.door = door_type::HALF;
  } else if (said == texts::closes_fully) {
    s.door = door_type::CLOSED;
  } else if (said == texts::starts_winding) {
    s.motor = motor_type::WINDING;
  } else if (said == texts::starts_unwinding) {
    s.motor = motor_type::UNWINDING;
  } else if (said == texts::turns_down) {
    s.direction = direction_type::DOWN;
  } else if (said == texts::turns_up) {
    s.direction = direction_type::UP;
  } else if (said == texts::stops_to_serve || said == texts::stops_at_end) {
    s.motor = motor_type::STOPPED;
  }
  return s;
}

// The cabin's move from the state the controller step left: a floor a cycle while the
// motor runs, never past the end floors.
int cabin_move(const snapshot::state& s) {
  if (s.motor == motor_type::WINDING && s.floor < floor_package::top_floor) return 1;
  if (s.motor == motor_type::UNWINDING && s.floor > 0) return -1;
  return 0;
}

// Takes the text and its line feed, when they come next.
bool take_line_of(reader& in, std::string_view text) {
  return in.next_is(std::string(text) + "\n") && in.take(text) && in.take("\n");
}

// The run ended while the panel waited, by the end of input or a malformed number: the
// close's line feed, if any, and nothing after it.
void expect_end_of_run(reader& in) {
  in.take("\n");
  if (!in.at_end()) in.fail("output after the end of the run");
}

// How the panel of a cycle ended: with its last selection, or with the run, at the
// question for a selection (where a step in which no rule holds also ends it) or later.
enum class panel_end : std::uint8_t { ended, run_ended_at_selection, run_ended };

// The panel: menus, prompts, presses and refusals, until the selection that ends it.
panel_end read_panel(reader& in, bookkeeper& book, snapshot::state& latest, std::int64_t cycle) {
  for (;;) {
    for (const std::string& line : menu) {
      if (!in.take(line)) in.fail("expected the control panel's menu");
    }
    if (!in.take(texts::selection_prompt)) {
      in.fail("expected \"" + std::string(texts::selection_prompt) + "\"");
    }
    if (in.at_end() || in.next_is("\n")) {
      expect_end_of_run(in);
      return panel_end::run_ended_at_selection;
    }
    const auto* const kind =
        std::find_if(texts::buttons.begin(), texts::buttons.end(),
                     [&](const texts::button_texts& k) { return in.take(k.prompt); });
    if (kind == texts::buttons.end()) {
      if (in.next_is(menu[0])) continue;  // another selection
      return panel_end::ended;
    }
    if (in.at_end() || in.next_is("\n")) {
      expect_end_of_run(in);
      return panel_end::run_ended;
    }
    if (in.take(kind->press_message)) {
      const std::size_t line_number = in.line();
      const std::string_view field = in.take_line();
      if (!is_button_number(field, *kind))
        reader::fail_at(line_number, "a malformed button number \"" + quoted(field) + "\"");
      const int floor = field.back() - '0';
      bool& pressed =
          latest.pressed[static_cast<std::size_t>(kind->kind)][static_cast<std::size_t>(floor)];
      if (pressed) reader::fail_at(line_number, "a press of a button that is pressed already");
      pressed = true;
      const std::size_t report_line = in.line();
      if (!snapshot::report_the_same(read_report(in), latest)) {
        reader::fail_at(report_line, "a report that does not show the press alone");
      }
      book.press(kind->kind, floor, cycle);
      continue;
    }
    // A button refused: any kind's refusal, as the program writes it.
    const bool refused = std::any_of(
        texts::buttons.begin(), texts::buttons.end(), [&](const texts::button_texts& k) {
          return take_line_of(in, k.already_pressed) || take_line_of(in, k.invalid);
        });
    if (!refused) in.fail("expected a press, or a button refused");
  }
}

// A run being read, between its cycles: what the next cycle begins from.
class run_reader {
 public:
  run_reader(run& r, const reading& what) : r_(r), what_(what), book_(r, what) {
    r_.rules = what.rules;
    r_.flags = what.flags;
    r_.rules_fired.assign(what.rules.size(), 0);
  }

  void read_start(reader& in) {
    const std::size_t report_line = in.line();
    r_.start = read_report(in);
    // The program starts at floor 0, going up, the motor stopped, the door open and
    // nothing pressed.
    if (!(r_.start == snapshot::state{}))
      reader::fail_at(report_line, "a first report that is not the elevator's initial state");
    r_.last = r_.start;
    r_.before_last_cycle = r_.start;
    latest_ = r_.start;
    end_of_last_cycle_ = r_.start;
  }

  // Reads the next cycle, to its " Continue? " and the line feed that ends the run after
  // it, if any; false when the run ended in it.
  bool read_cycle(reader& in) {
    take_back_lent_step();
    const std::int64_t cycle = r_.cycles + 1;
    book_.begin_cycle(cycle, latest_);
    const panel_end panel = read_panel(in, book_, latest_, cycle);
    r_.last = latest_;
    // The controller step begins from the state the panel left.
    const snapshot::state from = latest_;
    const std::size_t holding = rule_table::first_holding(r_.rules, rule_table::values_of(from));
    // A run that ends where the panel asks for a selection, in a state where no rule
    // holds, ended in that step: it is kept, to be explained.
    if (panel == panel_end::run_ended_at_selection && holding == r_.rules.size())
      keep_step({cycle, from, static_cast<rule_table::rule>(holding)});
    if (panel != panel_end::ended) return false;
    if (holding == r_.rules.size()) in.fail("a step in which no rule of the rules read by holds");
    const auto fired = static_cast<rule_table::rule>(holding);
    ++r_.rules_fired[holding];
    keep_step({cycle, from, fired});
    // The controller step and the cabin step, at most one line each; the flags are the
    // controller's, which no report shows.
    bool closing = latest_.door_closing;
    const std::uint8_t flags = rule_table::flags_after(r_.rules[holding], latest_.flags);
    snapshot::state expected = latest_;
    const rule_table::row& picked = r_.rules[holding];
    const std::string_view due = rule_table::of(picked.fires).message;
    if (in.next_is("=Controller= ")) {
      const std::size_t said_line = in.line();
      const auto* const line = std::find_if(controller_lines.begin(), controller_lines.end(),
                                            [&](const std::string& l) { return in.next_is(l); });
      if (line == controller_lines.end()) in.fail("an unknown controller line");
      in.take(*line);
      const std::string_view said =
          texts::controller_lines[static_cast<std::size_t>(line - controller_lines.begin())];
      if (said != due) throw other_rules{said_line, cycle, std::string(said), picked};
      if (said == texts::stops_to_serve || said == texts::stops_at_end) ++r_.stops;
      if (said == texts::closes_half) closing = true;
      if (said == texts::opens_half_going_up || said == texts::opens_half_going_down)
        closing = false;
      if (said == texts::opens_fully_going_up || said == texts::opens_fully_going_down)
        ++r_.openings;
      expected = after_controller_line(expected, said);
      // A rules file's step that breaks a check ends the run after its event's line.
      if (in.at_end()) {
        expected.door_closing = closing;
        r_.last = expected;
        return false;
      }
    } else if (!due.empty()) {
      throw other_rules{in.line(), cycle, {}, picked};
    }
    // The cabin moves as the motor the controller step left says, and announces it.
    const std::size_t move_line = in.line();
    const int move = in.take(moves_up) ? 1 : in.take(moves_down) ? -1 : 0;
    if (move != cabin_move(expected)) {
      reader::fail_at(move_line, move != 0 ? "a move that the cabin's motor does not make"
                                           : "a move of the cabin's motor left out");
    }
    if (move != 0) ++r_.moves;
    expected.floor += move;
    const std::size_t report_line = in.line();
    latest_ = read_report(in);
    if (!snapshot::report_the_same(latest_, expected))
      reader::fail_at(report_line, "a report that the cycle's announced steps do not lead to");
    latest_.door_closing = closing;
    latest_.flags = flags;
    r_.last = latest_;
    r_.before_last_cycle = end_of_last_cycle_;
    end_of_last_cycle_ = latest_;
    r_.cycles = cycle;
    book_.end_cycle(cycle, latest_);
    if (!in.take(texts::continue_prompt)) {
      in.fail("expected \"" + std::string(texts::continue_prompt) + "\"");
    }
    if (in.take("\n")) {
      if (!in.at_end()) in.fail("output after the end of the run");
      return false;
    }
    return true;
  }

  // Finishes the run as if it ended where the text does, with what the panel now open
  // shows so far, read on a copy of where the run stands so that the next cycle is read
  // from there again. What cannot be read yet is left for then.
  std::size_t finish_so_far(reader& in) {
    take_back_lent_step();
    snapshot::state latest = latest_;
    bookkeeper book = book_;
    try {
      const panel_end panel = read_panel(in, book, latest, r_.cycles + 1);
      // The run may have ended in the step of this panel, no rule holding: that step is
      // lent to the run as it stands, as the pending requests are.
      if (panel == panel_end::run_ended_at_selection && what_.keep_steps && !what_.each_step &&
          rule_table::first_holding(r_.rules, rule_table::values_of(latest)) == r_.rules.size()) {
        r_.steps.push_back({r_.cycles + 1, latest, static_cast<rule_table::rule>(r_.rules.size())});
        step_lent_ = true;
      }
    } catch (const rejection&) {
      // the panel has not come so far yet
    }
    r_.last = latest;
    return book.finish();
  }

  std::size_t finish() { return book_.finish(); }

 private:
  void take_back_lent_step() {
    if (step_lent_) r_.steps.pop_back();
    step_lent_ = false;
  }

  void keep_step(const step& s) {
    if (!what_.keep_steps) return;
    if (what_.each_step)
      what_.each_step(s);
    else
      r_.steps.push_back(s);
  }

  run& r_;
  const reading& what_;
  bookkeeper book_;
  snapshot::state latest_;  // its flag as the controller's starts, and as set since
  snapshot::state end_of_last_cycle_;
  bool step_lent_ = false;  // the last of the steps is lent by finish_so_far
};

run read_run_from(reader& in, const reading& what) {
  run r;
  run_reader cycles(r, what);
  cycles.read_start(in);
  while (!in.at_end() && cycles.read_cycle(in)) {
  }
  cycles.finish();
  return r;
}

}  // namespace

std::string said(const other_rules& found) {
  const rule_table::event_row& due = rule_table::of(found.picked.fires);
  std::string text = "in cycle " + std::to_string(found.cycle) + " the run announced ";
  if (found.announced.empty()) {
    text += "no controller line";
  } else {
    text += '"';
    text += quoted(found.announced);
    text += '"';
  }
  text += ", where the row ";
  text += found.picked.name;
  text += " fires ";
  text += due.identifier;
  if (!due.message.empty()) {
    text += ", \"";
    text += due.message;
    text += '"';
  }
  return text;
}

run read_run(std::string_view text, const reading& what) {
  reader in(text);
  return read_run_from(in, what);
}

run read_run(int descriptor, const reading& what) {
  reader in(descriptor);
  return read_run_from(in, what);
}

}  // namespace trace

namespace trace {

struct follower::state {
  explicit state(const reading& w) : what(w), cycles(r, what) {}
  run r;
  reading what;
  run_reader cycles;
  std::string rest;      // what came after the last cycle read
  std::size_t line = 1;  // the line where the rest begins
  bool started = false;  // the first report is read
  bool ended = false;    // the run ended after its last cycle
  std::size_t lent = 0;  // pending requests lent to the drawing by the last now()
};

follower::follower(const reading& what) : state_(std::make_unique<state>(what)) {}
follower::~follower() = default;

void follower::feed(std::string_view piece) {
  state& s = *state_;
  s.r.drawing.requests.resize(s.r.drawing.requests.size() - s.lent);
  s.lent = 0;
  s.rest += piece;
  const std::string_view question = texts::continue_prompt;
  // What this piece completes is read, then taken from the rest at once.
  std::size_t taken = 0;
  const auto take_read = [&] { s.rest.erase(0, taken); };
  for (;;) {
    const std::string_view rest = std::string_view(s.rest).substr(taken);
    if (s.ended) {
      take_read();
      if (!s.rest.empty()) reader::fail_at(s.line, "output after the end of the run");
      return;
    }
    if (s.started && s.r.cycles > 0 && rest.starts_with('\n')) {
      ++taken;
      ++s.line;
      s.ended = true;
      continue;
    }
    // The first report once it has come whole, then each whole cycle, to its question.
    const std::size_t end = s.started ? rest.find(question) : rest.find(report_end);
    if (end == std::string::npos) break;
    const std::size_t length = end + (s.started ? question.size() : report_end.size());
    reader in(rest.substr(0, length), s.line);
    if (s.started) {
      if (!s.cycles.read_cycle(in)) in.fail("a cycle that does not end at its question");
    } else {
      s.cycles.read_start(in);
      s.started = true;
    }
    if (!in.at_end()) in.fail("expected the end of the status report");
    s.line = in.line();
    taken += length;
  }
  take_read();
}

const run& follower::now() {
  state& s = *state_;
  s.r.drawing.requests.resize(s.r.drawing.requests.size() - s.lent);
  reader in(s.rest, s.line);
  s.lent = s.started && !s.ended ? s.cycles.finish_so_far(in) : s.cycles.finish();
  return s.r;
}

}  // namespace trace
