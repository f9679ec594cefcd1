/*
 * Turns a run into plain text. summary() gives the totals, the mean, median and longest wait by
 * kind of button, the requests still pending and the count of each rule that fired. requests()
 * lists the served requests one by one, joining the same head, lines and end that a caller can
 * join for requests sent elsewhere.
 */
#include "summary.hpp"

#include <cstdint>
#include <string>

#include "decimal.hpp"

namespace trace {

namespace {

// The wait with the given place, from 0, in the waits sorted by length.
std::int64_t wait_at(const waits& w, std::int64_t place) {
  // The map runs from the shortest wait up, so the counts passed over are taken off the place.
  // With two waits of 1 and three of 4, place 3 becomes 1 and gives 4.
  for (const auto& [wait, count] : w.count_of) {
    if (place < count) return wait;
    place -= count;
  }
  // Not reached while the place is below w.served, as summary() keeps it.
  return 0;
}

}  // namespace

std::string summary(const run& r, pending_at when) {
  std::string out = "cycles: " + std::to_string(r.cycles) + "\n" +
                    "floors travelled: " + std::to_string(r.moves) + "\n" +
                    "stops: " + std::to_string(r.stops) + "\n" +
                    "door openings: " + std::to_string(r.openings) + "\n" +
                    "waits in cycles, from the cycle of the press to the one that cleared it, "
                    "both counted:\n";
  for (const texts::button_texts& kind : texts::buttons) {
    const waits& w = r.served[static_cast<std::size_t>(kind.kind)];
    out += "  " + std::string(kind.name) + " buttons: " + std::to_string(w.served) + " served";
    // With none served the mean would divide by zero and rbegin() would have no entry.
    if (w.served > 0) {
      const std::int64_t n = w.served;
      // An even count takes the mean of the two middle waits: for 4 waits, places 1 and 2.
      const double median =
          n % 2 == 1 ? static_cast<double>(wait_at(w, n / 2))
                     : static_cast<double>(wait_at(w, n / 2 - 1) + wait_at(w, n / 2)) / 2.0;
      out += ", mean " + one_decimal(static_cast<double>(w.total) / static_cast<double>(n)) +
             ", median " + one_decimal(median) + ", maximum " +
             std::to_string(w.count_of.rbegin()->first);
    }
    out += "\n";
  }
  out += std::string(pending_words(when)) + ":";
  for (const request& q : r.pending) {
    out += "\n  " + std::string(texts::of(q.button).name) + " button " + std::to_string(q.floor) +
           ", pressed in cycle " + std::to_string(q.pressed_in);
  }
  out += r.pending.empty() ? " none\n" : "\n";
  out += "rules fired:";
  bool any = false;
  for (std::size_t index = 0; index < r.rules_fired.size(); ++index) {
    // A count and its rule share an index, so r.rules must be the rules counted by.
    if (r.rules_fired[index] == 0) continue;
    out += "\n  " + std::string(r.rules[index].name) + ": " + std::to_string(r.rules_fired[index]);
    any = true;
  }
  out += any ? "\n" : " none\n";
  return out;
}

std::string served_line(const request& q) {
  return "\n  " + std::string(texts::of(q.button).name) + " " + std::to_string(q.floor) +
         ": pressed in cycle " + std::to_string(q.pressed_in) + ", cleared in cycle " +
         std::to_string(q.cleared_in) + ", waited " + cycles(q.cleared_in - q.pressed_in + 1);
}

std::string requests_end(const run& r, std::size_t served) {
  std::string out = served == 0 ? " none\n" : "\n";
  out += r.at_rest_from < 0
             ? "not at rest at the end\n"
             : "at rest from the end of cycle " + std::to_string(r.at_rest_from) + "\n";
  return out;
}

std::string requests(const run& r, std::size_t latest) {
  std::string out = std::string(requests_head);
  std::size_t first = 0;
  if (r.cleared.size() > latest) {
    // Of 10 served with latest 3, the lines start at index 7.
    first = r.cleared.size() - latest;
    out += " (the last " + std::to_string(latest) + " of " + std::to_string(r.cleared.size()) + ")";
  }
  out += ":";
  for (std::size_t at = first; at < r.cleared.size(); ++at)
    out += served_line(r.cleared[at]);
  // The full count goes in, so " none" appears just when nothing was served, even if latest is 0.
  return out + requests_end(r, r.cleared.size());
}

}  // namespace trace
