#include "trace.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace trace {

namespace {

// Reads the output piece by piece, knowing every piece the program writes.
class reader {
 public:
  explicit reader(std::string text) : text_(std::move(text)) {}

  bool at_end() const { return at_ == text_.size(); }
  bool next_is(std::string_view piece) const {
    return std::string_view(text_).substr(at_).starts_with(piece);
  }
  bool take(std::string_view piece) {
    if (!next_is(piece)) return false;
    at_ += piece.size();
    return true;
  }
  // The rest of the line, without its line feed, which is taken too.
  std::string take_line() {
    const std::size_t end = text_.find('\n', at_);
    if (end == std::string::npos) fail("a line without its end");
    std::string line = text_.substr(at_, end - at_);
    at_ = end + 1;
    return line;
  }
  std::size_t position() const { return at_; }
  // Rejects the text, naming the line that holds the position (by default, where
  // reading stands).
  [[noreturn]] void fail(const std::string& what) const { fail_at(at_, what); }
  [[noreturn]] void fail_at(std::size_t position, const std::string& what) const {
    const auto end = text_.begin() + static_cast<std::ptrdiff_t>(position);
    throw rejection{static_cast<std::size_t>(std::count(text_.begin(), end, '\n')) + 1, what};
  }

 private:
  std::string text_;
  std::size_t at_ = 0;
};

constexpr std::array<std::string_view, 6> menu = {
    "=== Control Panel ===\n",   "(f) Press a Floor button\n", "(u) Press an Up button\n",
    "(d) Press a Down button\n", "(e) End user input\n",       "======================\n"};
constexpr std::string_view selection_prompt = "Please enter your selection? ";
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

// "Enabled floor buttons -> " and fields of 11 characters, each followed by a comma.
void read_buttons(reader& in, std::string_view label, kind button, int first, int last, status& s) {
  const std::size_t line_start = in.position();
  if (!in.take(label)) in.fail("expected \"" + std::string(label) + "\"");
  const std::string fields = in.take_line();
  for (std::size_t at = 0; at < fields.size(); at += 12) {
    const std::string field = fields.substr(at, 12);
    if (field.size() != 12 || field.substr(0, 10) != std::string(10, ' ') || field[11] != ',' ||
        field[10] < '0' + first || field[10] > '0' + last) {
      in.fail_at(line_start, "a malformed button field in \"" + fields + "\"");
    }
    s.pressed[static_cast<std::size_t>(button)][static_cast<std::size_t>(field[10] - '0')] = true;
  }
}

std::string read_value(const std::string& line, std::string_view label, std::size_t& at,
                       const std::vector<std::string_view>& values, reader& in,
                       std::size_t line_start) {
  if (line.compare(at, label.size(), label) != 0) in.fail_at(line_start, "a malformed status line");
  at += label.size();
  for (const std::string_view value : values) {
    if (line.compare(at, value.size(), value) == 0 &&
        (at + value.size() == line.size() || line[at + value.size()] == ',')) {
      at += value.size();
      return std::string(value);
    }
  }
  in.fail_at(line_start, "an unknown value in the status line");
}

status read_report(reader& in) {
  status s;
  if (!in.take("** System status **\n")) in.fail("expected a status report");
  const std::size_t line_start = in.position();
  const std::string line = in.take_line();
  std::size_t at = 0;
  const std::string floor =
      read_value(line, "Floor -> ", at, {" 0", " 1", " 2", " 3", " 4", " 5", " 6"}, in, line_start);
  s.floor = floor[1] - '0';
  s.motor =
      read_value(line, ", Motor -> ", at, {"WINDING", "UNWINDING", "STOPPED"}, in, line_start);
  s.direction = read_value(line, ", Direction -> ", at, {"UP", "DOWN"}, in, line_start);
  s.door = read_value(line, ", Door -> ", at, {"OPEN", "HALF", "CLOSED"}, in, line_start);
  if (at != line.size()) in.fail_at(line_start, "a malformed status line");
  read_buttons(in, "Enabled floor buttons -> ", kind::floor, 0, 6, s);
  read_buttons(in, "Enabled up buttons -> ", kind::up, 0, 5, s);
  read_buttons(in, "Enabled down buttons -> ", kind::down, 1, 6, s);
  if (!in.take("*******************\n")) in.fail("expected the end of the status report");
  return s;
}

// The requests that a cycle's controller step cleared: pressed before it, not after it.
void note_clearing(run& r, const status& before, const status& after, int cycle) {
  for (request& q : r.requests) {
    const auto k = static_cast<std::size_t>(q.button);
    const auto f = static_cast<std::size_t>(q.floor);
    if (q.cleared_in < 0 && before.pressed[k][f] && !after.pressed[k][f]) q.cleared_in = cycle;
  }
}

run read_run_from(reader& in) {
  run r;
  r.start = read_report(in);
  status latest = r.start;
  for (int cycle = 1; !in.at_end(); ++cycle) {
    // The panel: menus, prompts, presses and refusals, until the selection that ends it.
    bool panel_open = true;
    while (panel_open) {
      for (const std::string_view line : menu) {
        if (!in.take(line)) in.fail("expected the control panel's menu");
      }
      if (!in.take(selection_prompt)) in.fail("expected \"Please enter your selection? \"");
      if (in.at_end() || in.next_is("\n")) {
        // The run ended while the panel waited (end of input or a malformed number).
        in.take("\n");
        if (!in.at_end()) in.fail("output after the end of the run");
        return r;
      }
      std::size_t which = button_prompts.size();
      for (std::size_t k = 0; k < button_prompts.size(); ++k) {
        if (in.take(button_prompts[k])) which = k;
      }
      if (which == button_prompts.size()) {
        panel_open = in.next_is(menu[0]);  // another selection, or the panel has ended
        continue;
      }
      if (in.at_end() || in.next_is("\n")) {
        in.take("\n");
        if (!in.at_end()) in.fail("output after the end of the run");
        return r;
      }
      if (in.take(press_messages[which])) {
        const std::size_t line_start = in.position();
        const std::string field = in.take_line();
        if (field.size() != 11 || field.substr(0, 10) != std::string(10, ' ') || field[10] < '0' ||
            field[10] > '6') {
          in.fail_at(line_start, "a malformed button number");
        }
        r.requests.push_back({static_cast<kind>(which), field[10] - '0', cycle});
        latest = read_report(in);
      } else if (std::none_of(refusals.begin(), refusals.end(),
                              [&](std::string_view refusal) { return in.take(refusal); })) {
        in.fail("expected a press, or a button refused");
      }
    }
    // The controller step and the cabin step, at most one line each.
    if (in.next_is("=Controller= ")) {
      const auto* const line = std::find_if(controller_lines.begin(), controller_lines.end(),
                                            [&](std::string_view l) { return in.next_is(l); });
      if (line == controller_lines.end()) in.fail("an unknown controller line");
      in.take(*line);
      if (line->find("Motor stops") != std::string_view::npos) ++r.stops;
      if (line->find("from Half to Open") != std::string_view::npos) ++r.openings;
    }
    if (in.take("=Elevator= Moves Up\n") || in.take("=Elevator= Moves Down\n")) ++r.moves;
    const status after = read_report(in);
    note_clearing(r, latest, after, cycle);
    r.after.push_back(after);
    latest = after;
    if (!in.take(" Continue? ")) in.fail("expected \" Continue? \"");
    if (in.take("\n")) {
      if (!in.at_end()) in.fail("output after the end of the run");
      return r;
    }
  }
  return r;
}

}  // namespace

run read_run(std::string text) {
  reader in(std::move(text));
  return read_run_from(in);
}

namespace {

// --- Summary --------------------------------------------------------------------------

std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

}  // namespace

std::string summary(const run& r) {
  std::ostringstream out;
  out << "cycles: " << r.after.size() << "\n"
      << "floors travelled: " << r.moves << "\n"
      << "stops: " << r.stops << "\n"
      << "door openings: " << r.openings << "\n"
      << "waits in cycles, from the cycle of the press to the one that cleared it, both "
         "counted:\n";
  for (std::size_t k = 0; k < kind_names.size(); ++k) {
    std::vector<int> waits;
    for (const request& q : r.requests) {
      if (static_cast<std::size_t>(q.button) == k && q.cleared_in >= 0) {
        waits.push_back(q.cleared_in - q.pressed_in + 1);
      }
    }
    out << "  " << kind_names[k] << " buttons: " << waits.size() << " served";
    if (!waits.empty()) {
      std::sort(waits.begin(), waits.end());
      double sum = 0;
      for (const int w : waits)
        sum += w;
      const std::size_t n = waits.size();
      const double median = n % 2 == 1 ? waits[n / 2] : (waits[n / 2 - 1] + waits[n / 2]) / 2.0;
      out << ", mean " << number(sum / static_cast<double>(n)) << ", median " << number(median)
          << ", maximum " << waits.back();
    }
    out << "\n";
  }
  out << "pending at the end:";
  bool any = false;
  for (const request& q : r.requests) {
    if (q.cleared_in >= 0) continue;
    out << "\n  " << kind_names[static_cast<std::size_t>(q.button)] << " button " << q.floor
        << ", pressed in cycle " << q.pressed_in;
    any = true;
  }
  out << (any ? "\n" : " none\n");
  return out.str();
}

// --- Diagram --------------------------------------------------------------------------

std::string svg(const run& r) {
  const auto cycles = static_cast<int>(r.after.size());
  const double width = std::clamp(cycles * 24.0, 720.0, 1800.0);
  const double step = width / std::max(cycles, 1);
  const double left = 64;
  const double top = 48;
  const double floor_height = 48;
  const double height = (floors - 1) * floor_height;
  const auto x = [&](double cycle) { return left + (cycle - 0.5) * step; };
  const auto y = [&](double floor) { return top + (floors - 1 - floor) * floor_height; };
  const double legend_top = top + height + 56;  // two rows: the cabin and door, the requests
  std::ostringstream out;
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << left + width + 24 << "\" height=\""
      << legend_top + 40 << "\" font-family=\"sans-serif\" font-size=\"12\">\n"
      << "<title>Elevator run: " << cycles << " cycles</title>\n"
      << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  // Floors, and cycles along the bottom.
  for (int f = 0; f < floors; ++f) {
    out << "<line x1=\"" << left << "\" y1=\"" << y(f) << "\" x2=\"" << left + width << "\" y2=\""
        << y(f) << "\" stroke=\"#dddddd\"/>\n"
        << "<text x=\"" << left - 10 << "\" y=\"" << y(f) + 4 << "\" text-anchor=\"end\">" << f
        << "</text>\n";
  }
  int tick = 1;
  for (const int candidate : {1, 2, 5, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000}) {
    tick = candidate;
    if (cycles / candidate <= 20) break;
  }
  for (int cycle = tick; cycle <= cycles; cycle += tick) {
    out << "<line x1=\"" << x(cycle) << "\" y1=\"" << top + height << "\" x2=\"" << x(cycle)
        << "\" y2=\"" << top + height + 5 << "\" stroke=\"#333333\"/>\n"
        << "<text x=\"" << x(cycle) << "\" y=\"" << top + height + 18
        << "\" text-anchor=\"middle\">" << cycle << "</text>\n";
  }
  out << "<text x=\"" << left + width / 2 << "\" y=\"" << top + height + 36
      << "\" text-anchor=\"middle\">cycle</text>\n"
      << "<text x=\"18\" y=\"" << top + height / 2
      << "\" text-anchor=\"middle\" transform=\"rotate(-90 18 " << top + height / 2
      << ")\">floor</text>\n"
      << "<text x=\"" << left << "\" y=\"24\" font-size=\"14\">Elevator run: " << cycles
      << " cycles</text>\n";
  // Requests, from the cycle of the press to the one that cleared them.
  const std::array<const char*, 3> colours = {"#457b9d", "#e76f51", "#7b2cbf"};
  const std::array<double, 3> offsets = {0, -7, 7};
  for (const request& q : r.requests) {
    const auto k = static_cast<std::size_t>(q.button);
    const int end = q.cleared_in >= 0 ? q.cleared_in : cycles;
    out << "<line class=\"request " << kind_names[k] << "\" x1=\"" << x(q.pressed_in) - step / 2
        << "\" y1=\"" << y(q.floor) + offsets[k] << "\" x2=\"" << x(end) + step / 2 << "\" y2=\""
        << y(q.floor) + offsets[k] << "\" stroke=\"" << colours[k]
        << "\" stroke-width=\"4\" stroke-opacity=\"0.6\"/>\n";
  }
  // The cabin's path, one point per cycle, and the door at each point.
  out << "<polyline class=\"path\" fill=\"none\" stroke=\"#222222\" stroke-width=\"1.5\" points=\"";
  for (int cycle = 1; cycle <= cycles; ++cycle) {
    out << (cycle > 1 ? " " : "") << x(cycle) << ","
        << y(r.after[static_cast<std::size_t>(cycle - 1)].floor);
  }
  out << "\"/>\n";
  const double radius = std::clamp(step * 0.3, 0.8, 5.0);
  const auto door_colour = [](const std::string& door) {
    return door == "OPEN" ? "#2a9d8f" : door == "HALF" ? "#e9c46a" : "#264653";
  };
  for (int cycle = 1; cycle <= cycles; ++cycle) {
    const status& s = r.after[static_cast<std::size_t>(cycle - 1)];
    out << "<circle class=\"door " << s.door << "\" cx=\"" << x(cycle) << "\" cy=\"" << y(s.floor)
        << "\" r=\"" << radius << "\" fill=\"" << door_colour(s.door) << "\"/>\n";
  }
  // Legend.
  double at = left;
  double row = legend_top;
  const auto entry = [&](const std::string& mark, const std::string& label) {
    out << mark << "<text x=\"" << at + 18 << "\" y=\"" << row + 4 << "\">" << label << "</text>\n";
    at += 18 + 7.0 * static_cast<double>(label.size()) + 20;
  };
  const auto swatch = [&](const std::string& colour, double thickness, const char* opacity) {
    return "<line x1=\"" + std::to_string(at) + "\" y1=\"" + std::to_string(row) + "\" x2=\"" +
           std::to_string(at + 14) + "\" y2=\"" + std::to_string(row) + "\" stroke=\"" + colour +
           "\" stroke-width=\"" + std::to_string(thickness) + "\" stroke-opacity=\"" + opacity +
           "\"/>";
  };
  entry(swatch("#222222", 1.5, "1"), "cabin");
  for (const char* door : {"OPEN", "HALF", "CLOSED"}) {
    std::string label = door;
    std::transform(label.begin(), label.end(), label.begin(),
                   [](char c) { return static_cast<char>(c - 'A' + 'a'); });
    entry("<circle cx=\"" + std::to_string(at + 7) + "\" cy=\"" + std::to_string(row) +
              "\" r=\"5\" fill=\"" + door_colour(door) + "\"/>",
          "door " + label);
  }
  at = left;
  row += 22;
  for (std::size_t k = 0; k < 3; ++k) {
    entry(swatch(colours[k], 4, "0.6"), std::string(kind_names[k]) + " request, press to service");
  }
  out << "</svg>\n";
  return out.str();
}

}  // namespace trace
