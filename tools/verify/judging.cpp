/*
 * Turns a finished proof into one verdict per requirement and writes verdicts as JSON.
 * Requirements are taken in order, and a shared counter pairs those that need a watch with the
 * proof's watched entries, so the list must be in the order the proof was asked with. Most kinds
 * first look at the flag saying whether their part of the proof was computed, and come out as not
 * checked where it was not. The rows passed in must be the ones proven, as rule counts are looked
 * up by a row's place. Explaining where two rule tables part overwrites the running program's
 * state.
 */
#include "judging.hpp"

#include <algorithm>
#include <utility>

#include "control/controller_package.hpp"
#include "control/program_snapshot.hpp"
#include "report.hpp"
#include "rest.hpp"
#include "state.hpp"

namespace verify {

// The switch has no default, so a compiler that warns on unhandled enumerators points here when
// one is added. not_checked leaves the switch and shares the last return with any value outside
// the enum.
std::string_view name_of(outcome o) {
  switch (o) {
    case outcome::held: return "held";
    case outcome::failed: return "failed";
    case outcome::not_checked: break;
  }
  return "not checked";
}

// Undoes name_of for its three texts. The match is exact, so "Held" gives not_checked.
outcome outcome_named(std::string_view name) {
  if (name == "held") return outcome::held;
  if (name == "failed") return outcome::failed;
  return outcome::not_checked;
}

namespace {

std::string cycles_figure(int cycles) {
  return std::to_string(cycles);
}

// Blames the first violation when there is one and lends its session, extended by two closing
// lines; with none recorded, the session stays empty.
verdict not_checked(const report& proof) {
  const std::string first = proof.violations.empty()
                                ? std::string("the proof did not get so far")
                                : "the proof fails first: " + proof.violations.front().what;
  return {outcome::not_checked, "", first,
          proof.violations.empty() ? "" : proof.violations.front().session + "e\nn\n"};
}

// The bound is inclusive: with a bound of 38, a figure of 38 holds and 39 fails as "39 cycles,
// more than 38". The session is handed on only with a failure.
verdict at_most(int figure, int bound, const std::string& what, const std::string& session) {
  if (figure <= bound) return {outcome::held, cycles_figure(figure), "", ""};
  return {outcome::failed, cycles_figure(figure),
          what + " " + cycles_figure(figure) + " cycles, more than " + cycles_figure(bound),
          session};
}

// A row's place among the rows by name, or their count.
std::size_t place_of_row(std::span<const rule_table::row> rows, std::string_view name) {
  return rule_table::place_of(rows, name);
}

// The enum's value is the index into the events table, so the two must keep the same order.
std::string_view event_name(rule_table::event e) {
  return rule_table::events.at(static_cast<std::size_t>(e)).identifier;
}

// "the row start_winding, which fires motorwinds", or that none holds.
std::string choice_of(std::span<const rule_table::row> rows, const rule_table::term_values& terms) {
  const std::size_t place = rule_table::first_holding(rows, terms);
  // A place equal to the row count means none holds, so this must be tested before rows is
  // indexed.
  if (place == rows.size()) return "no row holds";
  return std::string(rows[place].name) + " fires " + std::string(event_name(rows[place].fires));
}

// Lists the first condition_count conditions in order, with "not " before each that must be false:
// two conditions, the second negated, read "a, not b".
std::string conditions_of(const rule_table::row& when) {
  std::string text;
  for (std::size_t at = 0; at < when.condition_count; ++at) {
    text += at == 0 ? "" : ", ";
    if (!when.conditions[at].holds) text += "not ";
    text += rule_table::terms.at(static_cast<std::size_t>(when.conditions[at].on)).identifier;
  }
  return text;
}

std::string states_figure(std::uint64_t states) {
  return std::to_string(states) + (states == 1 ? " state" : " states");
}

verdict judge_watched(const requirement& r, std::span<const rule_table::row> rows,
                      const watch_service& watched) {
  const bool compared = r.kind == requirement_kind::same_as;
  const std::string figure = states_figure(watched.states) + (compared ? " differ" : "");
  // Zero states settles the requirement here; below this point the watched state, witness and
  // cycle count are taken as those of a real find.
  if (watched.states == 0) return {outcome::held, figure, "", ""};
  const state first = state_of(watched.state);
  const std::string where = "first in cycle " + std::to_string(watched.shortest_session_cycles) +
                            ", from: " + describe(first);
  if (!compared) {
    return {outcome::failed, figure,
            std::string(event_name(r.when.fires)) + " fires where " + conditions_of(r.when) +
                " hold, " + where,
            watched.witness};
  }
  // terms() takes no argument and reads the program's current state, so the found state has to be
  // put there first. Both tables are then asked with the same terms. The state stays in the
  // program afterwards.
  snapshot::put_into_program(unpacked(first));
  const rule_table::term_values terms = controller_package::terms();
  return {outcome::failed, figure,
          "they part " + where + ": here " + choice_of(rows, terms) + ", in " + r.file + " " +
              choice_of(r.from, terms),
          watched.witness};
}

verdict judge_one(const requirement& r, const report& proof, std::span<const rule_table::row> rows,
                  std::size_t& watch_at) {
  switch (r.kind) {
    case requirement_kind::never_when:
    case requirement_kind::same_as: {
      // The counter moves on even when the verdict is not checked, so later requirements keep
      // their own entries. For same_as, fires, never_when the entries used are 0, none, 1.
      const std::size_t watched = watch_at++;
      if (!proof.rules_computed || watched >= proof.watched.size()) return not_checked(proof);
      return judge_watched(r, rows, proof.watched[watched]);
    }
    case requirement_kind::wait_of_button: {
      if (!proof.wait_computed) return not_checked(proof);
      const button_service& b = proof.buttons.at(static_cast<std::size_t>(r.bit));
      // Tested before at_most, which would otherwise print the endless mark as a number of cycles.
      // The closing lines are added only to endless_session; the witness used in its absence goes
      // out unchanged.
      if (b.unbounded || b.worst_wait >= endless)
        return {outcome::failed, "for ever", button_name(r.bit) + " can wait for ever",
                b.endless_session.empty() ? b.witness : b.endless_session + "e\nn\n"};
      return at_most(b.worst_wait, r.bound, button_name(r.bit) + " can wait", b.witness);
    }
    case requirement_kind::wait_of_any: {
      if (!proof.wait_computed) return not_checked(proof);
      // An endless wait returns at once, so the comparison is between finite waits. It is strict,
      // so the lowest button wins a tie: waits of 30, 38, 38 pick button 1.
      int worst = 0;
      for (int bit = 0; bit < button_count; ++bit) {
        const button_service& b = proof.buttons.at(static_cast<std::size_t>(bit));
        if (b.unbounded || b.worst_wait >= endless)
          return {outcome::failed, "for ever", button_name(bit) + " can wait for ever",
                  b.endless_session.empty() ? b.witness : b.endless_session + "e\nn\n"};
        if (b.worst_wait > proof.buttons.at(static_cast<std::size_t>(worst)).worst_wait)
          worst = bit;
      }
      const button_service& b = proof.buttons.at(static_cast<std::size_t>(worst));
      return at_most(b.worst_wait, r.bound, button_name(worst) + " can wait", b.witness);
    }
    case requirement_kind::wait_without_presses: {
      if (!proof.wait_computed) return not_checked(proof);
      const button_service& b = proof.buttons.at(static_cast<std::size_t>(r.bit));
      return at_most(b.without_presses, r.bound,
                     button_name(r.bit) + " can stay pressed without presses for", "");
    }
    case requirement_kind::rest_within:
      if (!proof.rest_computed) return not_checked(proof);
      return at_most(proof.worst_rest, r.bound, "the way to rest can take", proof.rest_witness);
    case requirement_kind::rest_at_floor: {
      if (!proof.rest_computed) return not_checked(proof);
      // Floors are tried upwards, and the first one reached other than r.floor decides the failure
      // and supplies its session.
      for (std::size_t f = 0; f < proof.rest_at.size(); ++f) {
        const rest_floor& at = proof.rest_at[f];
        if (!at.reached || static_cast<std::int32_t>(f) == r.floor) continue;
        return {outcome::failed, "floor " + std::to_string(f),
                "the elevator rests at floor " + std::to_string(f) + ": " +
                    describe(state_of(at.state)),
                at.session};
      }
      return {outcome::held, "floor " + std::to_string(r.floor), "", ""};
    }
    case requirement_kind::fires:
    case requirement_kind::never_fires: {
      const std::size_t place = place_of_row(rows, r.row);
      // Comes before the check of the proof, so a misnamed row fails both kinds, never_fires
      // included, even when the rules were not computed.
      if (place == rows.size()) return {outcome::failed, "", "no row is named " + r.row, ""};
      if (!proof.rules_computed) return not_checked(proof);
      const rule_service& fired = proof.rules.at(place);
      const std::string states = std::to_string(fired.states) + " states";
      if (r.kind == requirement_kind::fires) {
        if (fired.states > 0) return {outcome::held, states, "", ""};
        return {outcome::failed, states, r.row + " never fires", ""};
      }
      if (fired.states == 0) return {outcome::held, states, "", ""};
      return {outcome::failed, states,
              r.row + " fires in " + states + ", the first after " +
                  std::to_string(fired.shortest_session_cycles) + " cycles",
              fired.witness};
    }
    case requirement_kind::proof_holds: {
      // Violations come first, so a broken proof is failed here rather than not checked. The count
      // is kept apart from the list, which may be empty while the count is not.
      if (proof.violation_count > 0) {
        const std::string count = std::to_string(proof.violation_count) +
                                  (proof.violation_count == 1 ? " violation" : " violations");
        if (proof.violations.empty()) return {outcome::failed, count, "", ""};
        const violation& first = proof.violations.front();
        return {outcome::failed, count, "the first: " + first.what, first.session + "e\nn\n"};
      }
      if (!proof.rest_computed || !proof.wait_computed) return not_checked(proof);
      return {outcome::held, "all checks hold", "", ""};
    }
    case requirement_kind::rows_changed: {
      // Compares the two tables directly and needs nothing from the proof. With a and b changed
      // and a bound of 1, the figure is "2 rows: a, b" and the requirement fails; a bound of 2
      // holds.
      const std::vector<std::string> changed = rules_file::rows_changed(rows, r.from);
      std::string names;
      for (const std::string& name : changed)
        names += (names.empty() ? "" : ", ") + name;
      const std::string figure = std::to_string(changed.size()) +
                                 (changed.size() == 1 ? " row" : " rows") +
                                 (names.empty() ? "" : ": " + names);
      if (static_cast<int>(changed.size()) <= r.bound) return {outcome::held, figure, "", ""};
      return {outcome::failed, figure,
              std::to_string(changed.size()) + (changed.size() == 1 ? " row" : " rows") +
                  " changed from " + r.file + ", more than " + std::to_string(r.bound),
              ""};
    }
  }
  // Reached only by a kind with no case above, which fails instead of passing unnoticed.
  return {outcome::failed, "", "unknown requirement", ""};
}

}  // namespace

std::vector<verdict> judge(std::span<const requirement> requirements, const report& proof,
                           std::span<const rule_table::row> rows) {
  std::vector<verdict> verdicts;
  verdicts.reserve(requirements.size());
  // Starts at zero for each call and is advanced by judge_one.
  std::size_t watch_at = 0;
  for (const requirement& r : requirements)
    verdicts.push_back(judge_one(r, proof, rows, watch_at));
  return verdicts;
}

// requirements and sessions must each have an entry for every verdict, matched by index. The
// session written is the one from sessions, not the verdict's own. file_of is read only when files
// is not empty.
void write_verdicts(json_text::writer& out, std::span<const requirement> requirements,
                    std::span<const verdict> verdicts, std::span<const std::string> sessions,
                    std::span<const std::string> files, std::span<const std::size_t> file_of) {
  out.list();
  for (std::size_t at = 0; at < verdicts.size(); ++at) {
    const verdict& v = verdicts[at];
    out.object();
    if (!files.empty()) out.member("requirements_file", files[file_of[at]]);
    out.member("requirement", requirements[at].text)
        .member("verdict", name_of(v.outcome))
        .member("figure", v.figure)
        .member("why", v.why)
        .key("session");
    if (sessions[at].empty()) {
      out.null();
    } else {
      out.string(sessions[at]);
    }
    out.end_object();
  }
  out.end_list();
}
}  // namespace verify
