/*
 * Turns the recorded window of a run into an SVG text: axes, the cabin with its door, the
 * requests, and a legend. svg first fits the window into a layout, which the drawing functions
 * then use to turn cycles, columns and floors into coordinates. The width of a cycle and the
 * number of cycles in a column choose how the cabin and the requests are drawn, from a point for
 * each cycle to shares of time in a column. Each drawing function appends its markup and returns
 * what it really drew, and the legend is built from those flags, so it has to come last.
 */
#include "drawing.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "decimal.hpp"

namespace trace {

namespace {

// The pieces may view temporaries, such as the strings one_decimal returns: these live until the
// calling expression ends, so the views are used here and not kept.
void append(std::string& out, std::initializer_list<std::string_view> pieces) {
  for (const std::string_view piece : pieces)
    out += piece;
}

// Indexed by button_kind, as texts::buttons is in kind_of, so the three arrays and that table must
// keep one order.
constexpr std::array<const char*, 3> request_colours = {"#457b9d", "#e76f51", "#7b2cbf"};
// Request bars sit beside the floor line, clear of the cabin: up requests and floor
// requests above it, down requests below.
constexpr std::array<double, 3> request_offsets = {-8, -15, 9};
// Indexed by the value of door_type, as are the labels and classes below; a change to the order of
// that enum must be made in all three.
constexpr std::array<const char*, 3> door_colours = {"#2a9d8f", "#e9c46a", "#264653"};
constexpr std::array<const char*, 3> door_labels = {"door open", "door half open", "door closed"};
constexpr std::array<const char*, 3> door_classes = {"OPEN", "HALF", "CLOSED"};

// Below this width of a cycle the cabin is drawn as bands, not as a path with doors.
constexpr double narrowest_detail = 6;

// Maps the window to pixels. Columns count from 0 at the left edge, while cycles keep their
// numbers in the run, so `from` is subtracted before a cycle is placed.
struct layout {
  std::int64_t from = 1;        // the first cycle drawn
  std::int64_t count = 0;       // cycles drawn
  std::int64_t per_column = 1;  // cycles in a column
  std::int64_t columns = 0;
  double left = 64, top = 48, floor_height = 48, width = 720;
  [[nodiscard]] double column_width() const {
    // An empty window has no columns; counting it as one keeps the widths finite and above zero,
    // which tick_step needs to come to an end.
    return width / static_cast<double>(std::max<std::int64_t>(columns, 1));
  }
  [[nodiscard]] double cycle_width() const {
    // The last column may be only partly filled: 10 cycles at 4 a column make 3 columns with room
    // for 12, so the cycles end short of the right edge.
    return column_width() / static_cast<double>(per_column);
  }
  [[nodiscard]] double height() const { return (floors - 1) * floor_height; }
  // The middle of the cycle, which may lie outside the window.
  [[nodiscard]] double x(std::int64_t cycle) const {
    // With 30 cycles from cycle 1 on a width of 720, a cycle is 24 wide, and cycle 1 sits at 64 +
    // 12 = 76.
    return left + (static_cast<double>(cycle - from) + 0.5) * cycle_width();
  }
  [[nodiscard]] double column_left(std::int64_t column) const {
    return left + static_cast<double>(column) * column_width();
  }
  // SVG's y grows downwards, so the floor is counted from the top one: the highest floor is at
  // `top`, floor 0 at the bottom.
  [[nodiscard]] double y(double floor) const { return top + (floors - 1 - floor) * floor_height; }
  [[nodiscard]] std::int64_t column_of(std::int64_t cycle) const {
    // Cycles outside the window go to the nearest edge column. There must be at least one column,
    // or the upper bound of the clamp would fall below the lower.
    return std::clamp<std::int64_t>((cycle - from) / per_column, 0, columns - 1);
  }
};

// Cycle labels on a round step (1, 2 or 5 times a power of ten) wide enough for the
// widest label.
std::int64_t tick_step(const layout& at) {
  // Measured on the number just past the window, which has at least as many digits as any label
  // drawn.
  const std::size_t digits = std::to_string(at.from + at.count).size();
  const double room = 7.0 * static_cast<double>(digits) + 12.0;
  // Steps are tried in rising order, 1, 2, 5, 10, 20 and so on, and the first wide enough wins.
  // For 30 cycles from cycle 1 at 24 a cycle, two digits need 26: a step of 1 gives 24, too
  // little, and a step of 2 gives 48.
  for (std::int64_t power = 1;; power *= 10) {
    for (const std::int64_t factor : {1, 2, 5}) {
      if (static_cast<double>(factor * power) * at.cycle_width() >= room) return factor * power;
    }
  }
}

void draw_axes(std::string& out, const layout& at, const std::string& title) {
  const double bottom = at.top + at.height();
  for (int f = 0; f < floors; ++f) {
    out += "<line x1=\"" + one_decimal(at.left) + "\" y1=\"" + one_decimal(at.y(f)) + "\" x2=\"" +
           one_decimal(at.left + at.width) + "\" y2=\"" + one_decimal(at.y(f)) +
           "\" stroke=\"#dddddd\"/>\n";
    out += "<text x=\"" + one_decimal(at.left - 10) + "\" y=\"" + one_decimal(at.y(f) + 4) +
           "\" text-anchor=\"end\">" + std::to_string(f) + "</text>\n";
  }
  const std::int64_t step = tick_step(at);
  // Rounded up to a multiple of the step, so the labels stay round wherever the window begins:
  // from cycle 11 with a step of 5, (11 + 4) / 5 * 5 = 15.
  const std::int64_t first_tick = (at.from + step - 1) / step * step;
  for (std::int64_t cycle = first_tick; cycle < at.from + at.count; cycle += step) {
    out += "<line class=\"tick\" x1=\"" + one_decimal(at.x(cycle)) + "\" y1=\"" +
           one_decimal(bottom) + "\" x2=\"" + one_decimal(at.x(cycle)) + "\" y2=\"" +
           one_decimal(bottom + 5) + "\" stroke=\"#333333\"/>\n";
    out += "<text x=\"" + one_decimal(at.x(cycle)) + "\" y=\"" + one_decimal(bottom + 18) +
           "\" text-anchor=\"middle\">" + std::to_string(cycle) + "</text>\n";
  }
  out += "<text x=\"" + one_decimal(at.left + at.width / 2) + "\" y=\"" + one_decimal(bottom + 36) +
         "\" text-anchor=\"middle\">cycle</text>\n";
  out += "<text x=\"18\" y=\"" + one_decimal(at.top + at.height() / 2) +
         "\" text-anchor=\"middle\" transform=\"rotate(-90 18 " +
         one_decimal(at.top + at.height() / 2) + ")\">floor</text>\n";
  out +=
      "<text x=\"" + one_decimal(at.left) + "\" y=\"24\" font-size=\"14\">" + title + "</text>\n";
}

const texts::button_texts& kind_of(std::size_t k) {
  return texts::buttons[k];
}

// The markup of one kind's request bars, served or pending: the path, at an opacity.
std::string request_bars(std::size_t k, bool pending, const std::string& path,
                         const std::string& opacity) {
  return "<path class=\"request " + std::string(kind_of(k).name) +
         (pending ? " pending" : " served") + "\" d=\"" + path + "\" stroke=\"" +
         request_colours[k] + "\" stroke-width=\"4\" stroke-opacity=\"" + opacity +
         "\" fill=\"none\"" + (pending ? " stroke-dasharray=\"6 3\"" : "") + "/>\n";
}

// The requests of each kind as bars from the press to the clearing, merged where they
// share a column; those still pending at the end run on past the last cycle.
std::array<std::array<bool, 2>, 3> draw_requests(std::string& out, const run& r, const layout& at) {
  std::array<std::array<bool, 2>, 3> drawn{};  // [kind][pending]
  // Without cycles there are no columns, and column_of could not clamp to them.
  if (at.count == 0) return drawn;
  const std::int64_t last = at.from + at.count - 1;
  // Where cycles are wide enough, each bar is cut by 1 at both ends, so that a request which
  // begins right after another is cleared shows as a second bar. In narrow cycles the cut would
  // eat the bar itself, so bars touch or merge instead.
  const double gap = at.per_column == 1 && at.cycle_width() >= narrowest_detail ? 1.0 : 0.0;
  for (std::size_t k = 0; k < 3; ++k) {
    for (const bool pending : {false, true}) {
      std::string path;
      for (int f = kind_of(k).first; f <= kind_of(k).last; ++f) {
        // The bar being built, as its first and last column; -1 in open_from means there is none.
        std::int64_t open_from = -1;
        std::int64_t open_to = -1;
        const auto flush = [&] {
          if (open_from < 0) return;
          const double x1 = at.column_left(open_from) + gap;
          // The bar covers its last column whole. At 24 a cycle from cycle 1, a request pressed in
          // 3 and cleared in 5 fills columns 2 to 4, from 64 + 48 + 1 = 113 to 64 + 120 - 1 = 183.
          double x2 = at.column_left(open_to + 1) - gap;
          if (pending) x2 += 10;  // the open end
          append(path, {"M", one_decimal(x1), " ", one_decimal(at.y(f) + request_offsets[k]), "H",
                        one_decimal(x2)});
          open_from = -1;
        };
        for (const request& q : r.drawing.requests) {
          if (static_cast<std::size_t>(q.button) != k || q.floor != f) continue;
          // A negative cleared_in marks a request not yet cleared; served and pending ones go into
          // separate paths because only the pending are dashed.
          if ((q.cleared_in < 0) != pending) continue;
          // A request cleared in the window's first cycle still shows there; one cleared earlier
          // or pressed after the last cycle does not.
          if (q.pressed_in > last || (q.cleared_in >= 0 && q.cleared_in < at.from)) continue;
          const std::int64_t begin = at.column_of(std::max(q.pressed_in, at.from));
          const std::int64_t end = at.column_of(q.cleared_in < 0 ? last : q.cleared_in);
          // Comparing with the open bar alone is enough, since the bookkeeper adds the requests of
          // one button in the order they were cleared, and a button has at most one pending.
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
      out += request_bars(k, pending, path, "0.7");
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
    if (i > 0) out += ' ';
    out += one_decimal(at.x(at.from + i));
    out += ',';
    out += one_decimal(at.y(c.floor));
  }
  out += "\"/>\n";
  // Three tenths of a cycle keeps neighbouring points apart: a cycle of 10 gives a radius of 3,
  // while one of 24 would give 7.2 and is held to 5.
  const double radius = std::clamp(at.cycle_width() * 0.3, 2.0, 5.0);
  // A second pass, so that the points come after the line in the markup and are painted over it.
  for (std::int64_t i = 0; i < at.count; ++i) {
    const cycle_end& c = r.drawing.cycles[static_cast<std::size_t>(i)];
    const auto d = static_cast<std::size_t>(c.door);
    doors[d] = true;
    out += "<circle class=\"door " + std::string(door_classes[d]) + "\" cx=\"" +
           one_decimal(at.x(at.from + i)) + "\" cy=\"" + one_decimal(at.y(c.floor)) + "\" r=\"" +
           one_decimal(radius) + "\" fill=\"" + door_colours[d] + "\"/>\n";
  }
  return doors;
}

// The indices of a column's cycles among those drawn: [first, end).
std::pair<std::int64_t, std::int64_t> cycles_of(const layout& at, std::int64_t column) {
  // The end is cut to the cycles there are: of 10 cycles at 4 a column, column 2 holds [8, 10).
  return {column * at.per_column, std::min(at.count, (column + 1) * at.per_column)};
}

// The lowest and highest floor the cabin covered in a column's cycles, coming from
// `previous`, which becomes where it stood at the column's end.
std::pair<int, int> floors_covered(const run& r, const layout& at, std::int64_t column,
                                   int& previous) {
  // Starting from where the cabin stood before includes a move across the column's edge: coming
  // from floor 1, a column with floors 2 and 3 covers 1 to 3. The caller must therefore go through
  // the columns from left to right with the same `previous`.
  int low = previous;
  int high = previous;
  const auto [first, end] = cycles_of(at, column);
  for (std::int64_t i = first; i < end; ++i) {
    previous = r.drawing.cycles[static_cast<std::size_t>(i)].floor;
    low = std::min(low, previous);
    high = std::max(high, previous);
  }
  return {low, high};
}

// A column a band: the floors the cabin covered in its cycles, coloured by the most
// open the door stood at the end of one of them.
std::array<bool, 3> draw_bands(std::string& out, const run& r, const layout& at) {
  // One path for each door state, so that a long window needs at most three elements, whatever its
  // number of bands.
  std::array<std::string, 3> paths;
  int previous = r.drawing.floor_before;
  for (std::int64_t column = 0; column < at.columns; ++column) {
    const auto [low, high] = floors_covered(r, at, column, previous);
    // Starts at the most closed state and takes the minimum, which relies on door_type running
    // from OPEN through HALF to CLOSED.
    auto door = door_type::CLOSED;
    const auto [first, end] = cycles_of(at, column);
    for (std::int64_t i = first; i < end; ++i)
      door = std::min(door, r.drawing.cycles[static_cast<std::size_t>(i)].door);
    // The 3 added above and below give a cabin that stays on one floor a band 6 high instead of a
    // flat shape.
    append(paths[static_cast<std::size_t>(door)],
           {"M", one_decimal(at.column_left(column)), " ", one_decimal(at.y(high) - 3), "h",
            one_decimal(at.column_width()), "V", one_decimal(at.y(low) + 3), "h",
            one_decimal(-at.column_width()), "z"});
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
  // Rounds up, so that one cycle in ten is level 1 and not 0, five in ten are level 2, and only
  // more than three quarters reach level 4. `whole` must be above zero.
  return static_cast<int>((part * share_levels + whole - 1) / whole);
}
std::string opacity(int level) {
  // With one decimal and ties to even, levels 1 to 4 are written 0.2, 0.5, 0.8 and 1.0.
  return one_decimal(static_cast<double>(level) / share_levels);
}

// Cells of a row, joined where neighbours are drawn alike: a path per look.
struct cell_rows {
  // Cells of one look and level are gathered into one path, since fill and opacity belong to the
  // whole element; draw_heat uses two looks and four levels, so at most eight paths.
  std::map<std::pair<std::size_t, int>, std::string> paths;  // (look, level): path
  void add(std::size_t look, int level, double x1, double x2, double y1, double y2) {
    append(paths[{look, level}], {"M", one_decimal(x1), " ", one_decimal(y1), "H", one_decimal(x2),
                                  "V", one_decimal(y2), "H", one_decimal(x1), "z"});
  }
};

// A column a cycle range of several cycles: at each floor, how long the cabin stood
// there (the opacity) and whether the door opened there (the colour).
std::array<bool, 3> draw_heat(std::string& out, const run& r, const layout& at) {
  constexpr std::size_t visited = 2;  // the door stayed shut there: the closed colour
  constexpr std::size_t opened = 0;
  // Behind the cells, faintly, the floors the cabin covered in each column.
  std::string cover;
  int previous = r.drawing.floor_before;
  for (std::int64_t column = 0; column < at.columns; ++column) {
    const auto [low, high] = floors_covered(r, at, column, previous);
    // A column spent on a single floor encloses no area here; its cell, drawn later, marks it.
    append(cover, {"M", one_decimal(at.column_left(column)), " ", one_decimal(at.y(high)), "H",
                   one_decimal(at.column_left(column + 1)), "V", one_decimal(at.y(low)), "H",
                   one_decimal(at.column_left(column)), "z"});
  }
  if (!cover.empty()) {
    out += "<path class=\"cover\" d=\"" + cover + "\" fill=\"#8d99ae\" fill-opacity=\"0.3\"/>\n";
  }
  cell_rows cells;
  for (int f = 0; f < floors; ++f) {
    // The run of like columns being joined on this floor; level 0 stands for a stretch where the
    // cabin was not there, and flush writes nothing for it.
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
      const std::int64_t end = std::min(at.count, begin + at.per_column);
      for (std::int64_t i = begin; i < end; ++i) {
        const cycle_end& c = r.drawing.cycles[static_cast<std::size_t>(i)];
        if (c.floor != f) continue;
        ++here;
        door_opened = door_opened || c.door == door_type::OPEN;
      }
      // The share is of the cycles the column really has, so a short last column is not paler for
      // being short.
      const int level = here == 0 ? 0 : share_level(here, end - begin);
      const std::size_t look = door_opened ? opened : visited;
      // Levels 2, 2, 4, 0 give one cell over columns 0 and 1, one over column 2, and none after
      // it. The look counts only where something is drawn.
      if (column == 0 || level != run_level || (level > 0 && look != run_look)) {
        if (column > 0) flush(column);
        run_look = look;
        run_level = level;
        run_from = column;
      }
    }
    // The last run has no change after it to close it, so it is closed at the right edge.
    flush(at.columns);
  }
  std::array<bool, 3> doors{};
  for (const auto& [look_level, path] : cells.paths) {
    // The looks are indices of door states, 0 and 2, so the entry for the half open door stays
    // false and the legend needs only two labels.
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
  // The cycles of each column during which each button was pressed, in one pass over the
  // requests: [kind][pending][floor][column].
  using columns_pressed = std::vector<std::int64_t>;
  // Filled once and then read by floor and column, which spares a search through all the requests
  // for each bar.
  std::array<std::array<std::array<columns_pressed, floors>, 2>, 3> pressed_in;
  for (auto& of_kind : pressed_in) {
    for (auto& of_pending : of_kind) {
      for (columns_pressed& columns : of_pending)
        columns.assign(static_cast<std::size_t>(at.columns), 0);
    }
  }
  for (const request& q : r.drawing.requests) {
    columns_pressed& pressed =
        pressed_in[static_cast<std::size_t>(q.button)][q.cleared_in < 0 ? 1 : 0]
                  [static_cast<std::size_t>(q.floor)];
    // Cut to the window at both ends; a request wholly outside it leaves begin past end, and the
    // loop below does not run.
    const std::int64_t begin = std::max(q.pressed_in, at.from);
    const std::int64_t end = q.cleared_in < 0 ? last : std::min(q.cleared_in, last);
    for (std::int64_t cycle = begin; cycle <= end;) {
      const std::int64_t column = at.column_of(cycle);
      // Goes a column at a time, not a cycle at a time. From cycle 1 at 4 a column, a request
      // pressed in 3 and cleared in 6 adds 2 to column 0 for cycles 3 and 4, then 2 to column 1
      // for cycles 5 and 6.
      const std::int64_t column_end = std::min(end, at.from + (column + 1) * at.per_column - 1);
      pressed[static_cast<std::size_t>(column)] += column_end - cycle + 1;
      cycle = column_end + 1;
    }
  }
  for (std::size_t k = 0; k < 3; ++k) {
    for (const bool pending : {false, true}) {
      std::map<int, std::string> paths;  // level: path
      for (int f = kind_of(k).first; f <= kind_of(k).last; ++f) {
        const columns_pressed& pressed =
            pressed_in[k][pending ? 1 : 0][static_cast<std::size_t>(f)];
        int run_level = 0;
        std::int64_t run_from = 0;
        const double y = at.y(f) + request_offsets[k];
        // Goes one step past the last column, where the level counts as 0, so that a bar reaching
        // the right edge is closed by the same code as the others.
        for (std::int64_t column = 0; column <= at.columns; ++column) {
          const std::int64_t cycles_in_column =
              std::min(at.count, (column + 1) * at.per_column) - column * at.per_column;
          // The test for the extra step comes first: there is no tally at that index, and
          // cycles_in_column is not above zero there to divide by.
          const int level =
              column == at.columns || pressed[static_cast<std::size_t>(column)] == 0
                  ? 0
                  : share_level(pressed[static_cast<std::size_t>(column)], cycles_in_column);
          if (column < at.columns && level == run_level) continue;
          if (run_level > 0) {
            double x2 = at.column_left(column);
            // Only a bar that reaches the edge of the drawing runs on; one that ends earlier
            // because its level changes is followed by the next.
            if (pending && column == at.columns) x2 += 10;  // the open end
            append(paths[run_level], {"M", one_decimal(at.column_left(run_from)), " ",
                                      one_decimal(y), "H", one_decimal(x2)});
          }
          run_level = level;
          run_from = column;
        }
      }
      for (const auto& [level, path] : paths) {
        drawn[k][pending ? 1 : 0] = true;
        out += request_bars(k, pending, path, opacity(level));
      }
    }
  }
  return drawn;
}

}  // namespace

std::string svg(const run& r, std::int64_t columns, pending_at when) {
  layout at;
  at.from = r.drawing.from;
  at.count = static_cast<std::int64_t>(r.drawing.cycles.size());
  // Rounded up, so that there are never more than `columns` columns, which must be above zero:
  // 1000 cycles in at most 300 columns take 4 a column and make 250.
  at.per_column = std::max<std::int64_t>(1, (at.count + columns - 1) / columns);
  at.columns = (at.count + at.per_column - 1) / at.per_column;
  // Up to 30 cycles share the least width of 720, and from 75 on the width stays at 1800 and the
  // cycles get narrower. At one cycle a column, 300 cycles are therefore the most that still get a
  // path with doors.
  at.width = std::clamp(static_cast<double>(at.count) * 24.0, 720.0, 1800.0);
  const bool detailed = at.cycle_width() >= narrowest_detail;
  const bool aggregated = at.per_column > 1;

  std::string title = "Elevator run: " + cycles(r.cycles);
  // Said only when part of the run is left out: 20 cycles from 11 in a run of 100 read "cycles 11
  // to 30 drawn".
  if (at.from > 1 || at.from + at.count - 1 < r.cycles) {
    title += at.count == 0 ? ", none of them drawn"
                           : ", cycles " + std::to_string(at.from) + " to " +
                                 std::to_string(at.from + at.count - 1) + " drawn";
  }
  if (at.per_column > 1) title += ", " + std::to_string(at.per_column) + " cycles a column";
  // Below the word "cycle", which the axes put 36 under the lowest floor. The image ends 84
  // further down, enough for the rows at 0, 22 and 44 and the note at 66.
  const double legend_top = at.top + at.height() + 56;  // rows: the cabin, served, pending
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
         one_decimal(at.left + at.width + 24) + "\" height=\"" + one_decimal(legend_top + 84) +
         "\" font-family=\"sans-serif\" font-size=\"12\">\n";
  out += "<title>" + title + "</title>\n";
  out += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  draw_axes(out, at, title);
  // Wide cycles get the path even when a column holds several of them; the requests below are
  // chosen by the column alone. They are appended after the cabin, so they are painted over it.
  const auto doors = detailed     ? draw_path(out, r, at)
                     : aggregated ? draw_heat(out, r, at)
                                  : draw_bands(out, r, at);
  const auto requests = aggregated ? draw_heat_requests(out, r, at) : draw_requests(out, r, at);

  // The legend: what is drawn, and nothing else.
  double x = at.left;
  double row = legend_top;
  // Places a mark and its label, then moves x past them by an estimate of 7 a character: "cabin"
  // takes 18 + 35 + 20 = 73. The caller builds the mark from x and row before the call, so it gets
  // the place of this entry and not of the next.
  const auto entry = [&](const std::string& mark, const std::string& label) {
    out += mark + "<text x=\"" + one_decimal(x + 18) + "\" y=\"" + one_decimal(row + 4) + "\">" +
           label + "</text>\n";
    x += 18 + 7.0 * static_cast<double>(label.size()) + 20;
  };
  const auto swatch = [&](const char* colour, double thickness, bool dashed) {
    return "<line x1=\"" + one_decimal(x) + "\" y1=\"" + one_decimal(row) + "\" x2=\"" +
           one_decimal(x + 14) + "\" y2=\"" + one_decimal(row) + "\" stroke=\"" + colour +
           "\" stroke-width=\"" + one_decimal(thickness) + "\"" +
           (dashed ? " stroke-dasharray=\"4 2\"" : "") + "/>";
  };
  if (detailed && at.count > 0) entry(swatch("#222222", 1.5, false), "cabin");
  if (aggregated) {
    entry("<rect x=\"" + one_decimal(x) + "\" y=\"" + one_decimal(row - 5) +
              "\" width=\"14\" height=\"10\" fill=\"#8d99ae\" fill-opacity=\"0.3\"/>",
          "floors covered");
  }
  for (std::size_t d = 0; d < 3; ++d) {
    if (!doors[d]) continue;
    if (detailed) {
      entry("<circle cx=\"" + one_decimal(x + 7) + "\" cy=\"" + one_decimal(row) +
                "\" r=\"5\" fill=\"" + door_colours[d] + "\"/>",
            door_labels[d]);
    } else {
      entry("<rect x=\"" + one_decimal(x) + "\" y=\"" + one_decimal(row - 5) +
                "\" width=\"14\" height=\"10\" fill=\"" + door_colours[d] + "\"/>",
            aggregated ? (d == 0 ? "time at a floor where the door opened"
                                 : "time at a floor, the door shut there")
                       : std::string("floors covered, ") + door_labels[d]);
    }
  }
  // Served requests first, then pending. The row moves down even when a kind of bar is absent, so
  // each row keeps its place.
  for (const std::size_t pending : {0UL, 1UL}) {
    x = at.left;
    row += 22;
    for (std::size_t k = 0; k < 3; ++k) {
      if (!requests[k][pending]) continue;
      entry(swatch(request_colours[k], 4, pending == 1),
            std::string(kind_of(k).name) + (pending == 1
                                                ? " request, " + std::string(pending_words(when))
                                                : std::string(" request, press to service")));
    }
  }
  if (aggregated) {
    x = at.left;
    row += 22;
    // The note has no mark of its own; its text still begins where the labels do.
    entry("", "The darker a mark, the larger the share of the column's cycles it stands for.");
  }
  out += "</svg>\n";
  return out;
}

}  // namespace trace
