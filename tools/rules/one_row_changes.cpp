/*
 * Hands a callback each table that one edit of one row makes, one table at a time. A row is
 * deleted, then moved, then run through for_each_edit, whose edited rows are each used twice: in
 * the row's own place, and as a renamed copy at every place. One row_change is reused throughout,
 * so a callback that keeps a table must copy it, and the added row's name views a string that ends
 * with the walk. Two changes may give one table: the first row moved to place 2 is the second
 * moved to place 1.
 */
#include "one_row_changes.hpp"

#include <cstddef>
#include <string_view>

namespace rules_file {

namespace {

using rule_table::condition;
using rule_table::row;

std::string_view identifier_of(rule_table::term t) {
  return rule_table::terms[static_cast<std::size_t>(t)].identifier;
}

std::string condition_text(const condition& c) {
  return (c.holds ? "'" : "'not ") + std::string(identifier_of(c.on)) + "'";
}

bool has_term(const row& r, rule_table::term t) {
  for (std::size_t at = 0; at < r.condition_count; ++at) {
    if (r.conditions[at].on == t) return true;
  }
  return false;
}

// Each row one edit away from r, the edit said after the row's name.
void for_each_edit(const row& r, const std::function<void(const row&, const std::string&)>& each) {
  const std::string name(r.name);
  for (std::size_t e = 0; e < rule_table::event_count; ++e) {
    const auto fires = static_cast<rule_table::event>(e);
    if (fires == r.fires) continue;
    row edited = r;
    edited.fires = fires;
    each(edited, name + ": event " + std::string(rule_table::of(r.fires).identifier) +
                     " changed to " + std::string(rule_table::of(fires).identifier));
  }
  // The order of a row's conditions does not change what it chooses: one added goes last.
  for (std::size_t t = 0; t < rule_table::term_count; ++t) {
    const auto on = static_cast<rule_table::term>(t);
    // Flags are not added, though a flag condition already in the row is dropped and negated
    // below. A term the row has is passed over, as a row tests a term once.
    if (rule_table::is_flag(on) || has_term(r, on)) continue;
    for (const bool holds : {true, false}) {
      row edited = r;
      edited.conditions[edited.condition_count++] = {on, holds};
      each(edited, name + ": " + condition_text({on, holds}) + " added");
    }
  }
  for (std::size_t at = 0; at < r.condition_count; ++at) {
    row dropped = r;
    // Closes the gap: dropping b from a, b, c leaves a, c. The old last slot keeps its value,
    // beyond the new count.
    for (std::size_t next = at + 1; next < r.condition_count; ++next)
      dropped.conditions[next - 1] = r.conditions[next];
    --dropped.condition_count;
    each(dropped, name + ": " + condition_text(r.conditions[at]) + " dropped");
    row negated = r;
    negated.conditions[at].holds = !r.conditions[at].holds;
    each(negated, name + ": " + condition_text(r.conditions[at]) + " negated");
  }
}

}  // namespace

void for_each_one_row_change(std::span<const row> rows,
                             const std::function<void(const row_change&)>& each) {
  std::string added_name = "added_row";
  // place_of gives the table's size for a name it does not hold, so the loop ends at the first
  // free name.
  for (int number = 2; rule_table::place_of(rows, added_name) != rows.size(); ++number)
    added_name = "added_row_" + std::to_string(number);
  const std::vector<row> original(rows.begin(), rows.end());
  row_change change;
  for (std::size_t place = 0; place < rows.size(); ++place) {
    const row& r = rows[place];
    const std::string name(r.name);
    change.rows = original;
    change.rows.erase(change.rows.begin() + static_cast<std::ptrdiff_t>(place));
    change.said = name + ": deleted";
    each(change);
    for (std::size_t to = 0; to < rows.size(); ++to) {
      // The table is one row short here, so inserting at to makes that the row's final place, and
      // inserting at place would give back the unchanged table.
      if (to == place) continue;
      change.rows.insert(change.rows.begin() + static_cast<std::ptrdiff_t>(to), r);
      change.said = name + ": moved to place " + std::to_string(to + 1);
      each(change);
      change.rows.erase(change.rows.begin() + static_cast<std::ptrdiff_t>(to));
    }
    for_each_edit(r, [&](const row& edited, const std::string& said) {
      change.rows = original;
      change.rows[place] = edited;
      change.said = said;
      each(change);
      // The copy goes beside the unedited row, so the edit made in place is undone first.
      change.rows = original;
      row copy = edited;
      copy.name = added_name;
      copy.sentence = {};
      // One place more than there are rows: 3 rows give 4 places, the last one after the end.
      for (std::size_t at = 0; at <= rows.size(); ++at) {
        change.rows.insert(change.rows.begin() + static_cast<std::ptrdiff_t>(at), copy);
        change.said = added_name;
        change.said += " at place " + std::to_string(at + 1);
        change.said += ", a copy of " + said;
        each(change);
        change.rows.erase(change.rows.begin() + static_cast<std::ptrdiff_t>(at));
      }
    });
  }
}

}  // namespace rules_file
