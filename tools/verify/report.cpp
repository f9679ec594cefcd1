/*
 * Turns a finished report into text: a summary line, two aligned tables or one JSON object. In the
 * summary and the JSON, the computed flags decide whether a figure is given or said to be missing.
 * A check is named through checks and a rule through controller_package::rules(), both by
 * position, so r.rules must follow the order of that table and the value of each check_kind must
 * be its index in checks.
 */
#include "report.hpp"

#include <array>
#include <cstdio>
#include <string_view>

#include "control/controller_package.hpp"
#include "json_text.hpp"

namespace verify {

namespace {

std::string cycles(int count) {
  return std::to_string(count) + (count == 1 ? " cycle" : " cycles");
}

// A JSON number, or null when it was not computed.
std::string number_or_null(bool computed, long long value) {
  return computed ? std::to_string(value) : "null";
}

}  // namespace

std::string summary(const report& r) {
  // Whether the wait was computed is asked before whether it is unbounded, so wait_unbounded
  // counts for nothing, and "for ever" is not said, while wait_computed is false.
  std::string line = "reachable states: " + std::to_string(r.states) +
                     ", transitions: " + std::to_string(r.transitions) + ", worst case to rest: " +
                     (r.rest_computed ? cycles(r.worst_rest) : "not computed") +
                     ", worst wait for a request: " +
                     (!r.wait_computed   ? "not computed"
                      : r.wait_unbounded ? "for ever"
                                         : cycles(r.worst_wait));
  if (r.violation_count == 0) return line + ", all checks hold";
  return line + ", " + std::to_string(r.violation_count) +
         (r.violation_count == 1 ? " violation" : " violations");
}

// The figures are printed without a look at r.wait_computed, so it is for the caller to know that
// they were computed.
std::string service_table(const report& r) {
  std::string table = "button   without presses   worst wait\n";
  for (int bit = 0; bit < button_count; ++bit) {
    const button_service& service = r.buttons[static_cast<std::size_t>(bit)];
    // A row takes 38 characters when each figure fits its column (8 + 1 + 15 + 1 + 12 and the
    // newline), so 64 leaves room; snprintf would cut a longer one rather than overrun.
    std::array<char, 64> row{};
    const std::string worst = service.unbounded ? "for ever" : std::to_string(service.worst_wait);
    std::snprintf(row.data(), row.size(), "%-8s %15d %12s\n", button_name(bit).c_str(),
                  service.without_presses, worst.c_str());
    table += row.data();
  }
  return table;
}

std::string rule_table(const report& r) {
  std::string table = "rule                         states   shortest session\n";
  for (std::size_t index = 0; index < r.rules.size(); ++index) {
    const rule_service& service = r.rules[index];
    // A name of any length is written whole, padded to the column when it is shorter.
    const std::string_view name = controller_package::rules()[index].name;
    table += name;
    // The sizes are unsigned: for a name of 30 characters, 25 - 30 would wrap to a huge count of
    // blanks, so the longer name is asked about first and gets no padding.
    table.append(name.size() < 25 ? 25 - name.size() : 0, ' ');
    // With no state there is no session that leads to the rule, so shortest_session_cycles is not
    // read.
    if (service.states == 0) {
      table += " never fires\n";
    } else {
      std::array<char, 64> figures{};
      std::snprintf(figures.data(), figures.size(), " %9llu %18s\n",
                    static_cast<unsigned long long>(service.states),
                    cycles(service.shortest_session_cycles).c_str());
      table += figures.data();
    }
  }
  return table;
}

// A listed violation is looked for first, so a check that failed says "failed" even when its phase
// has no computed figure. Without one, a check made while reaching says "held", and one made while
// resting or waiting says so only if that phase was computed. An index past the table makes
// checks.at throw.
std::string_view verdict_of(const report& r, std::size_t check) {
  for (const violation& v : r.violations) {
    if (static_cast<std::size_t>(v.check) == check) return "failed";
  }
  const phase made_in = checks.at(check).made_in;
  if ((made_in == phase::resting && !r.rest_computed) ||
      (made_in == phase::waiting && !r.wait_computed))
    return "not checked";
  return "held";
}

// For example, number 2 in folder "out" gives "out/violation-2.session".
std::string violation_file(std::size_t number, const std::string& session_folder) {
  const std::string name = "violation-" + std::to_string(number) + ".session";
  return session_folder.empty() ? name : session_folder + "/" + name;
}

std::string json(const report& r, const std::string& session_folder) {
  json_text::writer out;
  out.object()
      .member("reachable_states", r.states)
      .member("transitions", r.transitions)
      .member_raw("worst_case_to_rest", number_or_null(r.rest_computed, r.worst_rest))
      .member_raw("worst_wait", number_or_null(r.wait_computed && !r.wait_unbounded, r.worst_wait));
  // The worst wait is null both when it was not computed and when it has no bound; this member,
  // written only when true, tells the two apart. The buttons below follow the same scheme.
  if (r.wait_unbounded) out.member("unbounded", true);
  out.member("all_checks_hold", r.violation_count == 0).key("buttons").list();
  for (int bit = 0; bit < button_count; ++bit) {
    const button_service& service = r.buttons[static_cast<std::size_t>(bit)];
    out.object()
        .member("button", button_name(bit))
        .member_raw("without_presses", number_or_null(r.wait_computed, service.without_presses))
        .member_raw("worst_wait",
                    number_or_null(r.wait_computed && !service.unbounded, service.worst_wait));
    if (service.unbounded) out.member("unbounded", true);
    out.end_object();
  }
  out.end_list().key("rules");
  // A null here means the rules were not computed, while a rule in the list with 0 states was
  // found never to fire.
  if (r.rules_computed) {
    out.list();
    for (std::size_t index = 0; index < r.rules.size(); ++index) {
      const rule_service& service = r.rules[index];
      out.object()
          .member("rule", controller_package::rules()[index].name)
          .member("states", service.states)
          .member_raw("shortest_session_cycles",
                      number_or_null(service.states > 0, service.shortest_session_cycles))
          .end_object();
    }
    out.end_list();
  } else {
    out.null();
  }
  // Why it holds or not: each check's verdict, and the first violations with their files.
  out.key("checks").list();
  for (std::size_t at = 0; at < checks.size(); ++at)
    out.object().member("check", checks[at].name).member("verdict", verdict_of(r, at)).end_object();
  out.end_list().key("violations").list();
  // The list stops at shown_violations, but violation_count below still gives the full number.
  // Sessions are numbered from 1, so the violation at index 0 names violation-1.session.
  for (std::size_t at = 0; at < r.violations.size() && at < shown_violations; ++at) {
    const violation& v = r.violations[at];
    out.object()
        .member("check", checks.at(static_cast<std::size_t>(v.check)).name)
        .member("what", v.what)
        .member("state", describe(state_of(v.state)))
        .member("session", violation_file(at + 1, session_folder))
        .end_object();
  }
  out.end_list().member("violation_count", r.violation_count).end_object();
  return out.text() + "\n";
}

}  // namespace verify
