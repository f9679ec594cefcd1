// The curves drawn as SVG, one controller's and two compared.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "curves.hpp"
#include "curves_figures.hpp"
#include "decimal.hpp"
#include "drawing.hpp"
#include "xml_text.hpp"

namespace traffic {

using trace::one_decimal;

namespace {

// A curve of the drawing: an estimate at each rate of the plan, drawn in its colour and
// dashes; one without a name is left out of the legend.
struct series {
  std::string name;
  std::string colour;
  std::string dashes;  // a stroke-dasharray, or empty
  std::vector<estimate> points;
};
// A proven bound drawn across, with its label.
struct bound_line {
  std::string label;
  double at = 0;  // in the drawing's unit
  std::string dashes;
};

// A line of the legend that stands for no curve of its own: a style and its name.
struct key {
  std::string style;
  std::string name;
};

// The curves over the rates, each point with its interval as a bar with caps, and the
// proven bounds as lines across; the title and the lines under it (one a line feed) say
// what it shows.
std::string drawing_of(const curve_plan& plan, const std::string& title,
                       const std::string& subtitle, const std::vector<series>& curves,
                       const std::vector<bound_line>& across, const std::vector<key>& keys = {}) {
  std::vector<std::string> said;
  for (std::size_t from = 0;;) {
    const std::size_t end = subtitle.find('\n', from);
    said.push_back(subtitle.substr(from, end == std::string::npos ? end : end - from));
    if (end == std::string::npos) break;
    from = end + 1;
  }
  constexpr double width = 800;
  constexpr double height = 480;
  constexpr double left = 60;
  constexpr double right = 250;
  const double top = 48 + 16 * static_cast<double>(said.size());
  constexpr double bottom = 50;
  double highest = 0;
  for (const bound_line& b : across)
    highest = std::max(highest, b.at);
  for (const series& c : curves) {
    for (const estimate& e : c.points)
      highest = std::max(highest, e.mean + e.half_width);
  }
  const double most_rate = *std::max_element(plan.rates.begin(), plan.rates.end());
  const double step = highest <= 50 ? 10 : highest <= 100 ? 20 : highest <= 250 ? 50 : 100;
  const double y_top = std::ceil(highest * 1.05 / step) * step;
  const auto x = [&](double rate) {
    return left + (width - left - right) * (most_rate > 0 ? rate / most_rate : 0);
  };
  const auto y = [&](double value) {
    return top + (height - top - bottom) * (1 - (y_top > 0 ? std::max(value, 0.0) / y_top : 0));
  };
  const auto number = [](double v) { return one_decimal(v); };
  const auto line = [&](double x1, double y1, double x2, double y2, const std::string& style) {
    return "<line x1=\"" + number(x1) + "\" y1=\"" + number(y1) + "\" x2=\"" + number(x2) +
           "\" y2=\"" + number(y2) + "\" " + style + "/>\n";
  };
  const auto dashed = [](const std::string& dashes) {
    return dashes.empty() ? std::string{} : "stroke-dasharray=\"" + dashes + "\" ";
  };
  std::string out = drawing_opening(480, title, left);
  for (std::size_t at = 0; at < said.size(); ++at) {
    out += "<text x=\"" + number(left) + "\" y=\"" + number(40 + 16 * static_cast<double>(at)) +
           "\">" + xml_text::escaped(said[at]) + "</text>\n";
  }
  // The axes, with the rates across and the cycles up.
  out += line(left, y(0), width - right, y(0), "stroke=\"black\"");
  out += line(left, top, left, y(0), "stroke=\"black\"");
  // A rate's label where it stands, unless it would run into the one before it.
  double last_label = -1e9;
  for (std::size_t rate = 0; rate < plan.rates.size(); ++rate) {
    const double at = x(plan.rates[rate]);
    if (at - last_label < 7.0 * static_cast<double>(plan.rate_texts[rate].size()) + 8) continue;
    last_label = at;
    out += line(at, y(0), at, y(0) + 4, "stroke=\"black\"");
    out += "<text x=\"" + number(at) + "\" y=\"" + number(y(0) + 16) +
           "\" text-anchor=\"middle\">" + plan.rate_texts[rate] + "</text>\n";
  }
  const auto ticks = static_cast<long long>(std::llround(y_top / step));
  for (long long tick = 0; tick <= ticks; ++tick) {
    const double v = static_cast<double>(tick) * step;
    out += "<text x=\"" + number(left - 6) + "\" y=\"" + number(y(v) + 4) +
           "\" text-anchor=\"end\">" + std::to_string(static_cast<long long>(v)) + "</text>\n";
  }
  out += "<text x=\"" + number((left + width - right) / 2) + "\" y=\"" + number(height - 12) +
         "\" text-anchor=\"middle\">" +
         (plan.rates_as_shares ? "percent of the population of " +
                                     std::to_string(plan.asked.population) + " in 5 minutes"
                               : std::string("passengers per 100 cycles")) +
         "</text>\n";
  out += "<text x=\"14\" y=\"" + number(top + (height - top - bottom) / 2) +
         "\" transform=\"rotate(-90 14 " + number(top + (height - top - bottom) / 2) +
         ")\" text-anchor=\"middle\">" + unit_name(plan) + "</text>\n";
  double legend = top + 10;
  // A name too long for the room beside the plot goes on more lines, parted at blanks:
  // about 30 characters of 12 pixels fit in its 204.
  constexpr std::size_t legend_characters = 30;
  const auto legend_line = [&](const std::string& style, const std::string& name) {
    out += line(width - right + 16, legend, width - right + 40, legend, style);
    std::string rest = name;
    while (!rest.empty()) {
      std::size_t cut = rest.size();
      if (cut > legend_characters) {
        cut = rest.rfind(' ', legend_characters);
        if (cut == std::string::npos || cut == 0) cut = std::min(rest.size(), legend_characters);
      }
      out += "<text x=\"" + number(width - right + 46) + "\" y=\"" + number(legend + 4) + "\">" +
             xml_text::escaped(rest.substr(0, cut)) + "</text>\n";
      rest = cut < rest.size() ? rest.substr(rest[cut] == ' ' ? cut + 1 : cut) : "";
      if (!rest.empty()) legend += 16;
    }
    legend += 20;
  };
  for (const series& c : curves) {
    const std::string colour = "stroke=\"" + c.colour + "\"";
    std::string points;
    for (std::size_t rate = 0; rate < c.points.size(); ++rate) {
      const estimate& e = c.points[rate];
      if (e.count == 0) continue;  // no run of the rate has the figure
      const double at = x(plan.rates[rate]);
      if (!points.empty()) points += ' ';
      points.append(number(at)).append(",").append(number(y(e.mean)));
      if (e.half_width > 0) {
        out += line(at, y(e.mean - e.half_width), at, y(e.mean + e.half_width), colour);
        for (const double end : {e.mean - e.half_width, e.mean + e.half_width})
          out += line(at - 3, y(end), at + 3, y(end), colour);
      }
    }
    out.append("<polyline fill=\"none\" stroke-width=\"2\" ")
        .append(dashed(c.dashes))
        .append(colour)
        .append(" points=\"")
        .append(points)
        .append("\"/>\n");
    if (!c.name.empty()) legend_line("stroke-width=\"2\" " + dashed(c.dashes) + colour, c.name);
  }
  for (const key& k : keys)
    legend_line(k.style, k.name);
  // The legend of the bars.
  out += line(width - right + 28, legend - 6, width - right + 28, legend + 6, "stroke=\"black\"");
  for (const double end : {legend - 6, legend + 6})
    out += line(width - right + 25, end, width - right + 31, end, "stroke=\"black\"");
  out += "<text x=\"" + number(width - right + 46) + "\" y=\"" + number(legend + 4) +
         "\">95% interval over the seeds</text>\n";
  legend += 20;
  for (const bound_line& b : across) {
    const std::string style = "stroke=\"#d62728\" " + dashed(b.dashes);
    out += line(left, y(b.at), width - right, y(b.at), style);
    legend_line(style, b.label);
  }
  return out + "</svg>\n";
}

}  // namespace

std::string curves_svg(const curve_plan& plan, const std::vector<curve_run>& runs,
                       std::int64_t proven_bound) {
  // Colours that stay apart, and dashes for the two curves of the waiting's spread.
  std::vector<series> curves = {
      {"waiting, mean", "#1f77b4", "", {}},
      {"waiting, 95th percentile", "#1f77b4", "5 3", {}},
      {"waiting, max", "#9467bd", "2 2", {}},
      {"transit, mean", "#ff7f0e", "", {}},
      {"to destination, mean", "#2ca02c", "", {}},
  };
  for (std::size_t rate = 0; rate < plan.rates.size(); ++rate) {
    const rate_figures f = of_rate(runs, rate, unit_of(plan));
    curves[0].points.push_back(f.waiting_mean);
    curves[1].points.push_back(f.waiting_p95);
    curves[2].points.push_back(f.waiting_max);
    curves[3].points.push_back(f.transit_mean);
    curves[4].points.push_back(f.destination_mean);
  }
  const std::string rules = plan.rules.empty() ? "the program's own rules" : plan.rules;
  std::vector<bound_line> across;
  if (is_bound(proven_bound))
    across.push_back(
        {"a button's proven worst wait, " + std::to_string(proven_bound) +
             (plan.asked.cycle_seconds > 0
                  ? " (" + one_decimal(static_cast<double>(proven_bound) * unit_of(plan)) + " s)"
                  : ""),
         static_cast<double>(proven_bound) * unit_of(plan), "8 4"});
  // A button's bound is of its press: a passenger a full car leaves behind waits on.
  const std::string left_behind =
      plan.asked.capacity > 0 && !across.empty()
          ? "\nthe proven worst wait bounds a button's press: with a car of " +
                std::to_string(plan.asked.capacity) + ", one left behind by a full car waits longer"
          : "";
  return drawing_of(plan, "Times over the arrival rate: " + plan.asked.profile + ", " + rules,
                    runs_made(plan) +
                        "; each point the mean over the seeds, its bar the 95% interval" +
                        left_behind,
                    curves, across);
}

std::string comparison_svg(const curve_plan& plan, const compared& first, const compared& second) {
  std::vector<series> curves;
  std::string differences;
  for (const auto& [c, dashes] : {std::pair{&first, ""}, std::pair{&second, "6 3"}}) {
    // The legend names the figures once, by the first's curves, and the files by dashes.
    const bool named = c == &first;
    series waiting{named ? "waiting, mean" : "", "#1f77b4", dashes, {}};
    series destination{named ? "to destination, mean" : "", "#2ca02c", dashes, {}};
    for (std::size_t rate = 0; rate < plan.rates.size(); ++rate) {
      const rate_figures f = of_rate(c->runs, rate);
      waiting.points.push_back(f.waiting_mean);
      destination.points.push_back(f.destination_mean);
    }
    curves.push_back(waiting);
    curves.push_back(destination);
  }
  // The difference in the waiting's mean, the pairs of the same passengers.
  for (std::size_t rate = 0; rate < plan.rates.size(); ++rate) {
    std::vector<double> difference;
    for (std::size_t at = 0; at < first.runs.size() && at < second.runs.size(); ++at) {
      const run_figures& x = first.runs[at].figures;
      const run_figures& y = second.runs[at].figures;
      if (first.runs[at].rate != rate || x.boarded == 0 || y.boarded == 0) continue;
      difference.push_back(y.waiting_mean - x.waiting_mean);
    }
    const estimate e = estimate_of(difference);
    differences += (rate > 0 ? ", " : "") + plan.rate_texts[rate] + ": " + estimate_text(e);
  }
  std::vector<bound_line> across;
  for (const auto& [c, dashes] : {std::pair{&first, ""}, std::pair{&second, "6 3"}}) {
    if (is_bound(c->proven_bound))
      across.push_back({"proven worst wait, " + std::to_string(c->proven_bound),
                        static_cast<double>(c->proven_bound), dashes});
  }
  const std::vector<key> keys = {
      {"stroke=\"black\" stroke-width=\"2\"", first.name},
      {"stroke=\"black\" stroke-width=\"2\" stroke-dasharray=\"6 3\"", second.name}};
  return drawing_of(plan, "Two controllers over the arrival rate: " + plan.asked.profile,
                    runs_made(plan) + "; the same passengers through both\nthe waiting's mean, " +
                        second.name + " less " + first.name + ": " + differences,
                    curves, across, keys);
}

}  // namespace traffic
