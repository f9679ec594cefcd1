/*
 * Builds a standalone SVG as one string, with a histogram of waits and a cumulative boarding curve
 * over the same time axis. The waits of each floor are merged and sorted once, and the curve and
 * the over-a-minute share both rest on that order, while the bars come from the ready-made bins.
 * Two small mappings, x from cycles and y from a share of 0 to 1, place everything in the plot, so
 * bars, curve and labels stay aligned. Elements are appended in painting order, later ones
 * covering earlier ones.
 */
#include "waits_drawing.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "decimal.hpp"
#include "xml_text.hpp"

namespace traffic {

namespace {

using trace::one_decimal;

}  // namespace

// A run in which nobody boarded still gives a whole drawing: the bars, the curve's steps and the
// minute mark are skipped, and the minimums of 1 below keep the scales from dividing by zero.
std::string waits_svg(const outcome& o, const figures_asked& asked, const std::string& rules,
                      const std::string& made) {
  constexpr double width = 800;
  constexpr double height = 440;
  constexpr double left = 60;
  constexpr double right = 70;
  constexpr double top = 64;
  constexpr double bottom = 50;
  const waits_by w = waits_of(o, asked);
  std::vector<std::int64_t> waits;
  for (const auto& floor : w.floor)
    waits.insert(waits.end(), floor.begin(), floor.end());
  // Sorting lets a wait's position give the number of waits up to it, and upper_bound further down
  // needs it too.
  std::sort(waits.begin(), waits.end());
  const double seconds = asked.cycle_seconds;
  // Only labels are converted; positions stay in cycles throughout.
  const auto in_unit = [&](double cycles) { return seconds > 0 ? cycles * seconds : cycles; };
  const std::string unit = seconds > 0 ? "seconds" : "cycles";
  // The count axis in steps of 1, 2 or 5 times a power of ten, at most five of them, so
  // that every label is the count its line stands for.
  std::size_t tallest = 1;
  for (const std::size_t count : w.bins)
    tallest = std::max(tallest, count);
  std::size_t step = 1;
  // A tallest bin of 23 tries steps 1, 2 and 5, and stops at 5 since 5 * 5 reaches 23; one of 30
  // goes on to 10.
  for (std::size_t power = 1; step * 5 < tallest; power *= 10) {
    for (const std::size_t times : {1U, 2U, 5U}) {
      step = times * power;
      if (step * 5 >= tallest) break;
    }
  }
  // Rounded up to a whole number of steps, so the top label falls on the plot's upper edge: 23
  // with step 5 gives 25.
  const std::size_t most = (tallest + step - 1) / step * step;
  // The share who had boarded is of every passenger counted, those still waiting too.
  const std::size_t arrived = std::max(times_of(o, asked).arrived, waits.size());
  const std::size_t bins = std::max<std::size_t>(w.bins.size(), 1);
  const double bar = (width - left - right) / static_cast<double>(bins);
  const auto x = [&](double cycles) {
    return left + bar * cycles / static_cast<double>(bin_cycles);
  };
  // SVG's y grows downwards, so a share of 1 lies at 64, the top, and 0 at 390, the base line.
  const auto y = [&](double share) { return top + (height - top - bottom) * (1 - share); };
  const auto number = [](double v) { return one_decimal(v); };
  const std::string name = rules.empty() ? "the program's own rules" : rules;
  std::string out =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"800\" height=\"440\" "
      "viewBox=\"0 0 800 440\" font-family=\"sans-serif\" font-size=\"12\">\n<title>Waiting "
      "times, " +
      xml_text::escaped(asked.profile) + ", " + xml_text::escaped(name) +
      "</title>\n<rect width=\"800\" height=\"440\" fill=\"white\"/>\n";
  out += "<text x=\"" + number(left) +
         "\" y=\"22\" font-size=\"14\">Waiting times: " + xml_text::escaped(asked.profile) + ", " +
         xml_text::escaped(name) + "</text>\n";
  std::string run = made;
  if (asked.capacity > 0)
    run += (run.empty() ? "" : ", ") + std::string("a car of ") + std::to_string(asked.capacity);
  if (asked.warm_up > 0)
    run += (run.empty() ? "" : ", ") + std::string("the first ") + std::to_string(asked.warm_up) +
           " cycles not counted";
  // The summary moves down a line when the run's description takes the one at 40.
  const double line_two = run.empty() ? 40 : 56;
  if (!run.empty())
    out += "<text x=\"" + number(left) + "\" y=\"40\">" + xml_text::escaped(run) + "</text>\n";
  out += "<text x=\"" + number(left) + "\" y=\"" + number(line_two) + "\">" +
         std::to_string(waits.size()) + " of " + std::to_string(arrived) +
         " counted boarded; bars: how many waited so long (left); line: the share of the " +
         std::to_string(arrived) + " boarded by then (right)</text>\n";
  // The bars, each bin of ten cycles, as high as its count against the most.
  for (std::size_t b = 0; b < w.bins.size(); ++b) {
    const double share = static_cast<double>(w.bins[b]) / static_cast<double>(most);
    // One unit is left free on each side of a bar, but a bar never gets narrower than 1, however
    // many bins there are.
    out += "<rect x=\"" + number(left + bar * static_cast<double>(b) + 1) + "\" y=\"" +
           number(y(share)) + "\" width=\"" + number(std::max(bar - 2, 1.0)) + "\" height=\"" +
           number(y(0) - y(share)) + "\" fill=\"#aec7e8\"/>\n";
  }
  // The cumulative share, a step at each wait.
  std::string points = number(x(0)) + "," + number(y(0));
  for (std::size_t at = 0; at < waits.size(); ++at) {
    // Equal waits give one point, at the last of them: waits 3, 3 and 7 with 4 arrived give shares
    // 2/4 and 3/4.
    if (at + 1 < waits.size() && waits[at + 1] == waits[at]) continue;
    const double share = static_cast<double>(at + 1) / static_cast<double>(arrived);
    points.append(" ")
        .append(number(x(static_cast<double>(waits[at]) + 1)))
        .append(",")
        .append(number(y(share)));
  }
  out +=
      "<polyline fill=\"none\" stroke=\"#1f77b4\" stroke-width=\"2\" points=\"" + points + "\"/>\n";
  // The axes: the waits across, the counts left, the share right.
  out += "<line x1=\"" + number(left) + "\" y1=\"" + number(y(0)) + "\" x2=\"" +
         number(width - right) + "\" y2=\"" + number(y(0)) + "\" stroke=\"black\"/>\n";
  for (const double side : {left, width - right}) {
    out += "<line x1=\"" + number(side) + "\" y1=\"" + number(top) + "\" x2=\"" + number(side) +
           "\" y2=\"" + number(y(0)) + "\" stroke=\"black\"/>\n";
  }
  // Rounded up, so there are at most 11 labels: 25 bins are labelled every third.
  const std::size_t every = std::max<std::size_t>(1, (bins + 9) / 10);
  for (std::size_t b = 0; b <= bins; b += every) {
    const double cycles = static_cast<double>(b) * static_cast<double>(bin_cycles);
    out +=
        "<text x=\"" + number(x(cycles)) + "\" y=\"" + number(y(0) + 16) +
        "\" text-anchor=\"middle\">" +
        (seconds > 0 ? number(in_unit(cycles)) : std::to_string(static_cast<long long>(cycles))) +
        "</text>\n";
  }
  for (std::size_t count = 0; count <= most; count += step) {
    out += "<text x=\"" + number(left - 6) + "\" y=\"" +
           number(y(static_cast<double>(count) / static_cast<double>(most)) + 4) +
           "\" text-anchor=\"end\">" + std::to_string(count) + "</text>\n";
  }
  for (int quarter = 0; quarter <= 4; ++quarter) {
    out += "<text x=\"" + number(width - right + 6) + "\" y=\"" + number(y(quarter / 4.0) + 4) +
           "\">" + std::to_string(quarter * 25) + "%</text>\n";
  }
  out += "<text x=\"" + number((left + width - right) / 2) + "\" y=\"" + number(height - 12) +
         "\" text-anchor=\"middle\">waiting, " + unit + "</text>\n";
  // With seconds, the share that waited over a minute.
  if (seconds > 0 && !waits.empty()) {
    // Waits are whole cycles, so comparing with the rounded-down minute loses nothing: at 7
    // seconds a cycle it is 8, and a wait of 9 cycles, 63 seconds, is the first counted as over.
    const auto minute = static_cast<std::int64_t>(std::floor(60 / seconds));
    const auto over =
        static_cast<double>(waits.end() - std::upper_bound(waits.begin(), waits.end(), minute));
    const double at = x(60 / seconds);
    out += "<line x1=\"" + number(at) + "\" y1=\"" + number(top) + "\" x2=\"" + number(at) +
           "\" y2=\"" + number(y(0)) + "\" stroke=\"#d62728\" stroke-dasharray=\"6 4\"/>\n";
    // This share is of those who boarded, unlike the curve's, which is of all who arrived.
    out += "<text x=\"" + number(at + 4) + "\" y=\"" + number(top + 12) + "\">" +
           one_decimal(100 * over / static_cast<double>(waits.size())) +
           "% of those who boarded waited over 60 s</text>\n";
  }
  return out + "</svg>\n";
}

}  // namespace traffic
