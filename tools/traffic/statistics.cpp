/*
 * Reads the proof's worst waits from JSON, and writes a run's figures as a text table or as JSON.
 * read_bounds turns the proof into one entry a button, which table and json set beside the waits
 * measured in the run, and unproven_reason says why a proof fails. The two writers take their
 * figures from the same helpers, such as times_of, waits_of and over_bounds, and differ in form,
 * so a figure meant for both has to be added to both.
 */
#include "statistics.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "decimal.hpp"
#include "design_report.hpp"
#include "json_text.hpp"
#include "model/floor_package.hpp"
#include "model/snapshot.hpp"
#include "nlohmann/json.hpp"
#include "report_text.hpp"

namespace traffic {

using trace::one_decimal;

namespace {

// The proof as elevator-verify --json writes it, or std::invalid_argument saying what
// it is not: its own JSON, whole, every number read as a number.
nlohmann::json proof_of(const std::string& text) {
  nlohmann::json proof;
  try {
    proof = nlohmann::json::parse(text);
  } catch (const nlohmann::json::parse_error& e) {
    throw std::invalid_argument("it is not JSON (" + std::string(e.what()) + ")");
  }
  // read_bounds and unproven_reason later read this member with [] on a const object, which
  // requires the key to exist, and take it as a boolean; this check is what lets them.
  if (!proof.is_object() || !proof.contains("all_checks_hold") ||
      !proof["all_checks_hold"].is_boolean())
    throw std::invalid_argument("it has no all_checks_hold of true or false");
  return proof;
}

// A worst wait as the proof writes it: a whole number of cycles, 0 or more.
std::int64_t cycles_of(const nlohmann::json& value, const std::string& button) {
  // The parser stores a whole number without a sign as unsigned, so a negative one matches neither
  // branch and ends at the throw. The limit stops one short of waits_for_ever, so that no figure
  // read from the proof can be taken for that mark.
  if (value.is_number_unsigned()) {
    const auto cycles = value.get<std::uint64_t>();
    if (cycles <= static_cast<std::uint64_t>(waits_for_ever - 1))
      return static_cast<std::int64_t>(cycles);
  } else if (value.is_number_float()) {
    // 1e2 is a hundred: a number JSON writes in another form is still read whole.
    const double cycles = value.get<double>();
    // The range is tested before the cast, since converting a double that does not fit the integer
    // is undefined. 100.0 passes as 100, while 2.5 fails the floor test and is refused.
    if (cycles >= 0 && cycles < static_cast<double>(waits_for_ever) && std::floor(cycles) == cycles)
      return static_cast<std::int64_t>(cycles);
  }
  throw std::invalid_argument("the worst wait of the " + button + " button is " + value.dump() +
                              ", not a number of cycles");
}

}  // namespace

// Works in two passes: the first stores the figures the list gives, the second goes through every
// button the elevator has and settles those still missing. On return each known button therefore
// has an entry: a number of cycles, waits_for_ever or unproven.
bounds read_bounds(const std::string& json) {
  const nlohmann::json proof = proof_of(json);
  bounds found;
  const auto buttons = proof.find("buttons");
  if (buttons == proof.end() || !buttons->is_array())
    throw std::invalid_argument("it has no list of buttons");
  std::vector<std::string> known;
  // The names are built as the proof spells them, the kind, a space and the floor, for every floor
  // from the kind's first to its last. They serve both to refuse strange names and to find missing
  // ones.
  for (const texts::button_texts& kind : texts::buttons) {
    for (int floor = kind.first; floor <= kind.last; ++floor)
      known.push_back(std::string(kind.name) + " " + std::to_string(floor));
  }
  for (const nlohmann::json& entry : *buttons) {
    // find is asked of objects alone; for anything else the end iterator stands in, and the test
    // below throws before it is used.
    const auto name = entry.is_object() ? entry.find("button") : entry.end();
    if (!entry.is_object() || name == entry.end() || !name->is_string())
      throw std::invalid_argument("a button of its list has no name");
    const std::string button = name->get<std::string>();
    // dump quotes and escapes the name, so odd characters in it stay readable in the message.
    if (std::find(known.begin(), known.end(), button) == known.end())
      throw std::invalid_argument("it names a button " + nlohmann::json(button).dump() +
                                  ", which the elevator has not");
    if (found.contains(button))
      throw std::invalid_argument("it gives the " + button + " button twice");
    const auto wait = entry.find("worst_wait");
    // An entry without worst_wait, or with a null one not marked unbounded, stores nothing here.
    // The pass over the known buttons below then marks it unproven or throws, by whether the proof
    // fails.
    if (wait == entry.end()) continue;
    const auto unbounded = entry.find("unbounded");
    // Null alone does not mean an endless wait: the entry must also say unbounded, and as the
    // boolean true.
    if (wait->is_null() && unbounded != entry.end() && *unbounded == true) {
      found[button] = waits_for_ever;
    } else if (!wait->is_null()) {
      found[button] = cycles_of(*wait, button);
    }
  }
  // A proof that fails before the waits has no figure for them: they are unproven. One
  // that fails only in the waits proves those it gives.
  const bool fails = !proof["all_checks_hold"].get<bool>();
  for (const std::string& name : known) {
    if (fails && !found.contains(name)) {
      found[name] = unproven;
    } else if (!found.contains(name)) {
      throw std::invalid_argument("no worst wait of the " + name + " button in it");
    }
  }
  return found;
}

// Empty when every check holds. Otherwise it quotes the first check in the list whose verdict is
// failed and whose name is a string, and falls back to the bare sentence when there is none. It
// parses the text anew, so it throws for the same malformed proofs as proof_of.
std::string unproven_reason(const std::string& json) {
  const nlohmann::json proof = proof_of(json);
  if (proof["all_checks_hold"].get<bool>()) return {};
  const auto checks = proof.find("checks");
  if (checks != proof.end() && checks->is_array()) {
    for (const nlohmann::json& check : *checks) {
      if (check.is_object() && check.value("verdict", "") == "failed" && check.contains("check") &&
          check["check"].is_string())
        return "the proof fails \"" + check["check"].get<std::string>() + "\"";
    }
  }
  return "the proof fails";
}

namespace {

// The total covers the whole run while served is the caller's count: 30 floors for 20 served come
// to 1.5 each. Nobody served gives words in place of a division by zero.
std::string per_served(std::int64_t total, std::size_t served) {
  return served == 0 ? "none served"
                     : one_decimal(static_cast<double>(total) / static_cast<double>(served)) +
                           " per passenger served";
}

// A share in percent, "12.5"; "null" of nobody, where there is no share.
std::string share(std::size_t part, std::size_t whole) {
  return whole == 0 ? "null"
                    : one_decimal(100.0 * static_cast<double>(part) / static_cast<double>(whole));
}

// The same as the table says it: "12.5%", or "none: nobody counted boarded".
std::string share_said(std::size_t part, std::size_t whole) {
  return whole == 0 ? "none: nobody counted boarded" : share(part, whole) + "%";
}

// " (cycles 51-200)": the window a figure was found in.
std::string in_window(const window_figure& w) {
  return " (cycles " + std::to_string(w.first_cycle) + "-" + std::to_string(w.last_cycle) + ")";
}
const std::string shorter_than_window = "the counted cycles are fewer than 5 minutes";

// The passengers who arrived in the period, as a run of their own for their times.
outcome arrived_in(const outcome& o, const period& p) {
  // Only the passengers are filled in; trips, presses and queues keep their defaults. The result
  // is therefore fit for times_of, not for figures drawn from those other members.
  outcome part;
  for (const passenger& q : o.passengers) {
    // The end is exclusive: a period of 50 cycles from 101 takes arrivals in 101 to 150.
    if (q.arrival >= p.first_cycle && q.arrival < p.first_cycle + p.cycles)
      part.passengers.push_back(q);
  }
  return part;
}

// The label fills a column of 22, so it must not be longer: the subtraction is unsigned. The
// widths of 7, 8, 6 and 6 after it match the headings in table and have to change with them.
std::string row(const std::string& label, const spread& s, const unit& u) {
  std::string out = label + std::string(22 - label.size(), ' ');
  if (s.count == 0) return out + padded("none", 7) + "\n";
  out += padded(u.tenth(s.mean), 7) + padded(u.tenth(s.median), 8) + padded(u.whole(s.p95), 6) +
         padded(u.whole(s.max), 6) + "\n";
  return out;
}

}  // namespace

// Builds the report from top to bottom in one string, so the order of the statements is the order
// of the lines. Times pass through u, which shows cycles or seconds; the five-minute figures
// appear only when a cycle's length is given, since without it there is no telling how many cycles
// five minutes are.
std::string table(const outcome& o, const bounds& b, const figures_asked& asked) {
  const unit u{asked.cycle_seconds};
  const times t = times_of(o, asked);
  std::string out = "profile: " + asked.profile + ", " + std::to_string(t.arrived) +
                    " passengers, " + std::to_string(o.cycles) + " cycles" +
                    (u.seconds > 0 ? " of " + shortest(u.seconds) + " s" : "") +
                    (asked.capacity > 0 ? ", a car of " + std::to_string(asked.capacity) +
                                              (asked.capacity == 1 ? " passenger" : " passengers")
                                        : "") +
                    "\n";
  if (asked.rate_percent > 0) {
    out += "rate: " + shortest(asked.rate_percent) + "% of the population of " +
           std::to_string(asked.population) + " in 5 minutes, " + shortest(asked.rate) +
           " passengers per 100 cycles\n";
  }
  if (asked.warm_up > 0) {
    out += "warm-up: the first " + std::to_string(asked.warm_up) +
           " cycles' arrivals and presses are not counted\n";
  }
  out +=
      "passengers served: " + std::to_string(t.served) + " of " + std::to_string(t.arrived) + "\n";
  if (t.left_waiting + t.left_riding > 0) {
    out += "not served: " + std::to_string(t.left_waiting) + " waiting, " +
           std::to_string(t.left_riding) + " riding\n";
  }
  // The spaces make up for the unit's length: "times in " with "cycles" and 10, or with "seconds"
  // and 9, is 25 characters either way, so that "mean" ends at 29, where row's first number ends
  // (22 + 7).
  out += "times in " + u.name() + std::string(u.seconds > 0 ? 9 : 10, ' ') +
         "mean  median  95th   max\n";
  out += row("waiting", t.waiting, u) + row("  going up", t.waiting_up, u) +
         row("  going down", t.waiting_down, u) + row("transit", t.transit, u) +
         row("time to destination", t.destination, u);
  // t.over runs parallel to asked.over, and the share is of the counted passengers who boarded,
  // not of all who arrived.
  for (std::size_t at = 0; at < asked.over.size(); ++at) {
    out += "waits over " + std::to_string(asked.over[at]) + " cycles" +
           (u.seconds > 0 ? " (" + u.whole(asked.over[at]) + " s)" : "") + ": " +
           share_said(t.over[at], t.waiting.count) + "\n";
  }
  const round_trip_figures trip = round_trip_of(o, asked);
  if (u.seconds > 0) {
    const std::int64_t window = five_minutes(u.seconds);
    const auto carried = most_carried(o, asked, window);
    // An empty result and a value of 0 are different answers: the first means that no full window
    // fits in the counted cycles, the second that windows fit but nobody was carried in them.
    out +=
        "most carried in any 5 minutes: " +
        (!carried              ? "none: " + shorter_than_window
         : carried->value == 0 ? std::string("none: nobody counted was carried")
                               : shortest(carried->value) + " passengers" + in_window(*carried)) +
        "\n";
    out += handling_capacity_line(trip, asked);
    const worst_window worst = worst_of(o, asked, window);
    out += "worst 5 minutes of arrivals: ";
    // carried is tested again because it already tells whether a window fits; worst.waiting is
    // then empty only for want of served arrivals.
    if (!carried) {
      out += "none: " + shorter_than_window + "\n";
    } else if (!worst.waiting) {
      out += "none: nobody served arrived within 5 minutes\n";
    } else {
      out += "waiting " + u.tenth(worst.waiting->value) + " s" + in_window(*worst.waiting) +
             ", time to destination " + u.tenth(worst.destination->value) + " s" +
             in_window(*worst.destination) + " on the average\n";
    }
  }
  out += round_trip_lines(o, asked, trip) + rated_load_lines(asked) + left_behind_line(o, asked);
  out += "longest queue at a landing: " +
         (o.longest_queue == 0 ? std::string("nobody waited")
                               : std::to_string(o.longest_queue) + " at floor " +
                                     std::to_string(o.longest_queue_floor)) +
         "\n";
  const waits_by w = waits_of(o, asked);
  const std::string in_unit = u.seconds > 0 ? "  (seconds)" : "";
  out += "waiting by floor      passengers    mean  median  95th   max" + in_unit + "\n";
  for (std::size_t floor = 0; floor < w.floor.size(); ++floor) {
    const spread s = spread_of(w.floor[floor]);
    // The table leaves out a floor where nobody waited; the JSON lists every floor and gives null
    // for its figures.
    if (s.count == 0) continue;
    out += "floor " + std::to_string(floor) + std::string(15, ' ') +
           padded(std::to_string(s.count), 11) + padded(u.tenth(s.mean), 8) +
           padded(u.tenth(s.median), 8) + padded(u.whole(s.p95), 6) + padded(u.whole(s.max), 6) +
           "\n";
  }
  out += "to floor              passengers  transit  to destination  95th   max" + in_unit + "\n";
  for (std::size_t floor = 0; floor < w.transit_to.size(); ++floor) {
    const spread transit = spread_of(w.transit_to[floor]);
    const spread destination = spread_of(w.destination_to[floor]);
    if (destination.count == 0) continue;
    out += "floor " + std::to_string(floor) + std::string(15, ' ') +
           padded(std::to_string(destination.count), 11) + padded(u.tenth(transit.mean), 9) +
           padded(u.tenth(destination.mean), 16) + padded(u.whole(destination.p95), 6) +
           padded(u.whole(destination.max), 6) + "\n";
  }
  out += "waiting in " + u.name() + std::string(u.seconds > 0 ? 4 : 5, ' ') + "passengers\n";
  // The largest bin sets the scale of the bars, which are at most 30 marks long.
  std::size_t most = 1;
  for (const std::size_t count : w.bins)
    most = std::max(most, count);
  for (std::size_t bin = 0; bin < w.bins.size(); ++bin) {
    const std::string range = u.whole(static_cast<std::int64_t>(bin) * bin_cycles) + "-" +
                              u.whole(static_cast<std::int64_t>(bin + 1) * bin_cycles - 1);
    // The bar's length is rounded up, so that a bin with anyone in it shows a mark: with a largest
    // bin of 200, a bin of 1 gives (30 + 199) / 200 = 1 and the full one 30.
    out += range + std::string(22 - range.size(), ' ') + padded(std::to_string(w.bins[bin]), 10) +
           (w.bins[bin] == 0 ? "" : " " + std::string((w.bins[bin] * 30 + most - 1) / most, '#')) +
           "\n";
  }
  out += std::string("landing button  presses  longest wait  button's bound") +
         (u.seconds > 0 ? "  (seconds)" : "") + "\n";
  for (const landing& l : landings_of(o, b, asked)) {
    // A negative longest or bound means that there is no figure, and shows as a dash. The two
    // marks waits_for_ever and unproven are caught before the number is formatted, as they would
    // otherwise print as a count of cycles.
    out += l.name + std::string(16 - l.name.size(), ' ') + padded(std::to_string(l.presses), 7) +
           padded(l.longest < 0 ? "-" : u.whole(l.longest), 14) +
           (l.bound == waits_for_ever || l.bound == unproven
                ? "  " + bound_text(l.bound, asked.unproven)
                : padded(l.bound < 0 ? "-" : u.whole(l.bound), 14)) +
           "\n";
  }
  const auto [presses, breaks] = breaks_of(o, asked);
  out += "presses that broke the restriction: " + std::to_string(breaks) + " of " +
         std::to_string(presses) + "\n";
  const auto over = over_bounds(o, b, asked);
  // The heading has no line end: each finding opens with its own, and the line after the loop
  // closes with either "none" or a last line end.
  out += "waits over their button's bound:";
  for (const auto& [q, broke] : over) {
    // broke is the press that voids the bound by breaking the restriction. When it is null nothing
    // excuses the wait, and the line reports a contradiction between run and proof. These waits
    // stay in cycles even in a report in seconds, as the bounds do.
    out += "\n  " + name_of(*q) + " pressed in cycle " + std::to_string(q->cycle) + " waited " +
           std::to_string(wait_of(*q)) + " cycles, over its button's bound of " +
           std::to_string(b.at(name_of(*q))) + ": " +
           (broke != nullptr ? "void, " + name_of(*broke) + " pressed in cycle " +
                                   std::to_string(broke->cycle) + " broke the restriction"
                             : "a contradiction of the proof, no press broke the restriction");
  }
  out += over.empty() ? " none\n" : "\n";
  // A day's demand: the figures of each period's arrivals.
  for (std::size_t at = 0; at < asked.periods.size(); ++at) {
    const period& p = asked.periods[at];
    // asked goes in unchanged, so its settings apply to a period's passengers just as to the whole
    // run's.
    const times pt = times_of(arrived_in(o, p), asked);
    out += "period " + std::to_string(at + 1) + ": cycles " + std::to_string(p.first_cycle) + "-" +
           std::to_string(p.first_cycle + p.cycles - 1) + ", " + p.profile_name + " at " +
           p.rate_text + ": " + std::to_string(pt.arrived) + " passengers, " +
           std::to_string(pt.served) + " served\n";
    out += row("  waiting", pt.waiting, u) + row("  transit", pt.transit, u) +
           row("  to destination", pt.destination, u);
  }
  out += "floors travelled: " + std::to_string(o.floors_travelled) + ", " +
         per_served(o.floors_travelled, t.served) + "\n";
  out += "door openings: " + std::to_string(o.door_openings) + ", " +
         per_served(o.door_openings, t.served) + "\n";
  return out + motor_starts_line(o, asked);
}

namespace {

// Negative values stand for something that did not happen, such as a boarding at -1; 0 is a real
// value and is written as such.
std::string number_or_null(std::int64_t value) {
  return value < 0 ? "null" : std::to_string(value);
}

// {"cycles": 4.0, "first_cycle": 51, "last_cycle": 200}, or null.
std::string window_json(const std::optional<window_figure>& w, const char* what) {
  if (!w) return "null";
  // what is both the member's name and the choice of form: a count of passengers is written
  // without a needless decimal, as 12, and a mean with one, as 4.0. Renaming that member here or
  // at the call would change the form too.
  const bool count = std::string_view(what) == "passengers";
  json_text::writer out;
  out.object()
      .member_raw(what, count ? shortest(w->value) : one_decimal(w->value))
      .member("first_cycle", w->first_cycle)
      .member("last_cycle", w->last_cycle)
      .end_object();
  return out.text();
}

// Null keeps a group of nobody apart from one whose waits were all 0.
std::string spread_json(const spread& s) {
  if (s.count == 0) return "null";
  json_text::writer out;
  out.object()
      .member_raw("mean", one_decimal(s.mean))
      .member_raw("median", one_decimal(s.median))
      .member("p95", s.p95)
      .member("max", s.max)
      .end_object();
  return out.text();
}

}  // namespace

// Writes one object in the order of the calls, where each key is followed by exactly one value: an
// object, a list or null. member_raw takes text that is already JSON, which is how null and
// numbers with fixed decimals get in without quotes.
std::string json(const outcome& o, const bounds& b, const figures_asked& asked) {
  const times t = times_of(o, asked);
  json_text::writer out;
  out.object(true)
      .member("profile", asked.profile)
      .member_raw("rate_per_100_cycles", asked.rate > 0 ? shortest(asked.rate) : "null")
      .member_raw("rate_percent_of_population",
                  asked.rate_percent > 0 ? shortest(asked.rate_percent) : "null")
      .member("cycles", o.cycles)
      .member("arrived", t.arrived)
      .member("served", t.served)
      .member("left_waiting", t.left_waiting)
      .member("left_riding", t.left_riding)
      .member("warm_up", asked.warm_up)
      .member_raw("capacity", asked.capacity > 0 ? std::to_string(asked.capacity) : "null");
  // The times stay in cycles; with a cycle's length, the five-minute figures come too.
  if (asked.cycle_seconds > 0) {
    const std::int64_t window = five_minutes(asked.cycle_seconds);
    const auto carried = most_carried(o, asked, window);
    const worst_window worst = worst_of(o, asked, window);
    const round_trip_figures trip = round_trip_of(o, asked);
    // The capacity needs at least one round trip and a kind of traffic other than
    // trip_traffic::other; failing either, both it and the population's percentage are null. A
    // capacity of 30 for a population of 200 is 15 percent.
    const bool capacity_known = trip.trips > 0 && trip.traffic != trip_traffic::other;
    const double capacity = capacity_known ? handling_capacity(trip, asked.cycle_seconds) : 0;
    out.member_raw("cycle_seconds", shortest(asked.cycle_seconds))
        .member("five_minutes_cycles", window)
        .member_raw(
            "most_carried_in_five_minutes",
            window_json(carried && carried->value > 0 ? carried : std::nullopt, "passengers"))
        .member_raw("handling_capacity", capacity_known ? one_decimal(capacity) : "null")
        .member_raw("population_percent",
                    capacity_known && asked.population > 0
                        ? one_decimal(100.0 * capacity / static_cast<double>(asked.population))
                        : "null")
        .key("worst_five_minutes")
        .object()
        .member_raw("waiting_mean", window_json(worst.waiting, "cycles"))
        .member_raw("to_destination_mean", window_json(worst.destination, "cycles"))
        .end_object();
  }
  out.member_raw("waiting", spread_json(t.waiting))
      .member_raw("transit", spread_json(t.transit))
      .member_raw("to_destination", spread_json(t.destination))
      .member_raw("waiting_going_up", spread_json(t.waiting_up))
      .member_raw("waiting_going_down", spread_json(t.waiting_down));
  round_trip_json(out, o, asked);
  // The first threshold as before, and all of them.
  out.key("over")
      .object()
      .member("threshold", asked.over.front())
      .member_raw("percent", share(t.over.front(), t.waiting.count))
      .end_object()
      .key("shares_over")
      .list();
  for (std::size_t at = 0; at < asked.over.size(); ++at) {
    out.object()
        .member("threshold", asked.over[at])
        .member_raw("percent", share(t.over[at], t.waiting.count))
        .end_object();
  }
  out.end_list().key("longest_queue");
  if (o.longest_queue == 0) {
    out.null();
  } else {
    out.object()
        .member("floor", o.longest_queue_floor)
        .member("passengers", o.longest_queue)
        .end_object();
  }
  const waits_by w = waits_of(o, asked);
  out.key("waiting_by_floor").list();
  for (std::size_t floor = 0; floor < w.floor.size(); ++floor) {
    out.object()
        .member("floor", floor)
        .member("passengers", w.floor[floor].size())
        .member_raw("waiting", spread_json(spread_of(w.floor[floor])))
        .end_object();
  }
  out.end_list().key("by_destination_floor").list();
  for (std::size_t floor = 0; floor < w.destination_to.size(); ++floor) {
    out.object()
        .member("floor", floor)
        .member("passengers", w.destination_to[floor].size())
        .member_raw("transit", spread_json(spread_of(w.transit_to[floor])))
        .member_raw("to_destination", spread_json(spread_of(w.destination_to[floor])))
        .end_object();
  }
  out.end_list().key("waiting_histogram").list();
  // The bins meet without overlapping: each ends one cycle before the next begins. The bounds stay
  // in cycles here, where the table may turn them into seconds.
  for (std::size_t bin = 0; bin < w.bins.size(); ++bin) {
    out.object()
        .member("from", static_cast<std::int64_t>(bin) * bin_cycles)
        .member("to", static_cast<std::int64_t>(bin + 1) * bin_cycles - 1)
        .member("passengers", w.bins[bin])
        .end_object();
  }
  out.end_list().key("landing_buttons").list(true);
  for (const landing& l : landings_of(o, b, asked)) {
    out.object()
        .member("button", l.name)
        .member("presses", l.presses)
        .member_raw("longest_wait", number_or_null(l.longest));
    // Null in proven_bound has three readings, told apart by the member beside it: unbounded for a
    // wait proven endless, unproven with its reason for a proof that fails, and neither when the
    // button has no figure.
    if (l.bound == waits_for_ever) {
      out.key("proven_bound").null().member("unbounded", true);
    } else if (l.bound == unproven) {
      out.key("proven_bound").null().member("unproven", asked.unproven);
    } else {
      out.member_raw("proven_bound", number_or_null(l.bound));
    }
    out.end_object();
  }
  const auto [presses, breaks] = breaks_of(o, asked);
  out.end_list()
      .member("restriction_breaks", breaks)
      .member("presses", presses)
      .key("over_bound")
      .list(true);
  for (const auto& [q, broke] : over_bounds(o, b, asked)) {
    out.object()
        .member("button", name_of(*q))
        .member("pressed_in", q->cycle)
        .member("wait", wait_of(*q))
        .member("bound", b.at(name_of(*q)))
        .key("voided_by");
    // A null voided_by is the case the table calls a contradiction of the proof.
    if (broke != nullptr) {
      out.object()
          .member("button", name_of(*broke))
          .member("pressed_in", broke->cycle)
          .end_object();
    } else {
      out.null();
    }
    out.end_object();
  }
  out.end_list().key("periods").list(true);
  for (const period& p : asked.periods) {
    // As in the table, each period is worked out from its own arrivals, whenever they were served,
    // even after the period had ended.
    const times pt = times_of(arrived_in(o, p), asked);
    out.object()
        .member("first_cycle", p.first_cycle)
        .member("cycles", p.cycles)
        .member_raw("rate", shortest(p.rate))
        .member("profile", p.profile_name)
        .member("arrived", pt.arrived)
        .member("served", pt.served)
        .member_raw("waiting", spread_json(pt.waiting))
        .member_raw("transit", spread_json(pt.transit))
        .member_raw("to_destination", spread_json(pt.destination))
        .end_object();
  }
  out.end_list()
      .member("floors_travelled", o.floors_travelled)
      .member("door_openings", o.door_openings);
  design_json(out, o, asked);
  out.key("passengers").list(true);
  // Every passenger of the run is listed, those of the warm-up included, so this list can be
  // longer than the arrived figure above.
  for (const passenger& p : o.passengers) {
    out.object()
        .member("arrival", p.arrival)
        .member("from", p.from)
        .member("to", p.to)
        .member_raw("boarded", number_or_null(p.boarded))
        .member_raw("alighted", number_or_null(p.alighted))
        .member("boarded_at_once", p.at_once)
        .member_raw("doors_opening_at_origin", number_or_null(p.opened_at_origin))
        .member_raw("doors_opening_at_destination", number_or_null(p.opened_at_destination))
        .member("left_behind", p.left_behind)
        .end_object();
  }
  out.end_list().end_object();
  return out.text() + "\n";
}

}  // namespace traffic
