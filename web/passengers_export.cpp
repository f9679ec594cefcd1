// Passengers at the page's panel: the traffic tool's own crowd, reading the reports the
// page's reader follows.

#include <emscripten.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "crowd.hpp"
#include "decimal.hpp"
#include "json_text.hpp"
#include "page_run.hpp"
#include "passengers.hpp"
#include "program_bounds.hpp"
#include "statistics.hpp"

using namespace page;  // NOLINT(google-build-using-namespace): the exports share the run

namespace {

std::optional<traffic::crowd> passengers;
// Their arguments, as elevator-traffic takes them: the same arguments type the same bytes.
traffic::figures_asked passengers_asked;
std::string passengers_command;

}  // namespace

extern "C" {

// A crowd of `count` passengers of a profile (0 up-peak, 1 down-peak, 2 interfloor,
// 3 mixed) at `rate` a 100 cycles, as elevator-traffic makes them.
EMSCRIPTEN_KEEPALIVE void traffic_begin(int profile, double rate, int count, int seed) {
  try {
    passengers.emplace(traffic::arrivals(static_cast<traffic::profile>(profile), rate, count, 0,
                                         static_cast<std::uint64_t>(seed)),
                       0);
    passengers_asked.profile =
        std::string(traffic::profile_names.at(static_cast<std::size_t>(profile)));
    passengers_command = "elevator-traffic --profile=" + passengers_asked.profile +
                         " --rate=" + trace::one_decimal(rate) +
                         " --passengers=" + std::to_string(count) +
                         " --seed=" + std::to_string(seed);
  } catch (...) {
    passengers.reset();
  }
}

// What the passengers type in the next panel, from the last report the reader followed.
EMSCRIPTEN_KEEPALIVE const char* traffic_panel() {
  try {
    result = passengers && read ? passengers->panel(read->last) : "";
  } catch (...) {
    result.clear();
  }
  return result.c_str();
}

// The end of the cycle, from its report: 1 when the run goes on, 0 when everyone has
// alighted.
EMSCRIPTEN_KEEPALIVE int traffic_end_cycle() {
  try {
    return passengers && read && passengers->end_cycle(read->last) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

// Where the passengers are and their figures so far, as JSON: {"waiting": [N, ...] by
// floor, "riding": N, "table": TEXT}; the waits beside the proven bounds of the rules in
// force (elevator-verify --json), the program's own when none are given.
EMSCRIPTEN_KEEPALIVE const char* traffic_report(const char* proven) {
  try {
    if (!passengers) {
      result.clear();
      return result.c_str();
    }
    static const traffic::bounds own = traffic::read_bounds(std::string(traffic::program_bounds));
    const std::string given = proven;
    const traffic::bounds bounds = given.empty() ? own : traffic::read_bounds(given);
    json_text::writer out(json_text::layout::compact);
    out.object().key("waiting").list();
    for (const int n : passengers->waiting_at())
      out.number(n);
    out.end_list()
        .member("riding", passengers->riding())
        .member("command", passengers_command)
        .member("table", traffic::table(passengers->result(), bounds, passengers_asked))
        .end_object();
    result = out.text();
  } catch (...) {
    result.clear();
  }
  return result.c_str();
}

}  // extern "C"
