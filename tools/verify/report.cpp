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

std::string service_table(const report& r) {
  std::string table = "button   without presses   worst wait\n";
  for (int bit = 0; bit < button_count; ++bit) {
    const button_service& service = r.buttons[static_cast<std::size_t>(bit)];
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
    table.append(name.size() < 25 ? 25 - name.size() : 0, ' ');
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

std::size_t check_of(std::string_view what) {
  const auto begins = [&](std::string_view start) { return what.starts_with(start); };
  if (what.find(" no rule holds; ") != std::string_view::npos ||
      what.find(" no row holds; ") != std::string_view::npos)
    return 0;
  if (begins("the invariants")) return 1;
  if (begins("a controller step did") || begins("an event fired outside") ||
      begins("the direction or the door") || begins("a cabin step did"))
    return 3;
  if (begins("the floor left")) return 4;
  if (begins("a state at rest")) return 5;
  if (begins("no rest")) return 6;
  if (what.find("can be kept pending") != std::string_view::npos ||
      what.find("can wait for ever") != std::string_view::npos)
    return 7;
  return 2;
}

std::string_view verdict_of(const report& r, std::size_t check) {
  for (const violation& v : r.violations) {
    if (check_of(v.what) == check) return "failed";
  }
  const phase made_in = checks.at(check).made_in;
  if ((made_in == phase::resting && !r.rest_computed) ||
      (made_in == phase::waiting && !r.wait_computed))
    return "not checked";
  return "held";
}

std::string violation_file(std::size_t number, const std::string& session_folder) {
  const std::string name = "violation-" + std::to_string(number) + ".session";
  return session_folder.empty() ? name : session_folder + "/" + name;
}

std::string json(const report& r, const std::string& session_folder) {
  std::string text =
      "{\"reachable_states\": " + std::to_string(r.states) +
      ", \"transitions\": " + std::to_string(r.transitions) +
      ", \"worst_case_to_rest\": " + number_or_null(r.rest_computed, r.worst_rest) +
      ", \"worst_wait\": " + number_or_null(r.wait_computed && !r.wait_unbounded, r.worst_wait) +
      (r.wait_unbounded ? ", \"unbounded\": true" : "") +
      ", \"all_checks_hold\": " + (r.violation_count == 0 ? "true" : "false") + ", \"buttons\": [";
  for (int bit = 0; bit < button_count; ++bit) {
    const button_service& service = r.buttons[static_cast<std::size_t>(bit)];
    text += std::string(bit > 0 ? ", " : "") + "{\"button\": \"" + button_name(bit) +
            "\", \"without_presses\": " + number_or_null(r.wait_computed, service.without_presses) +
            ", \"worst_wait\": " +
            number_or_null(r.wait_computed && !service.unbounded, service.worst_wait) +
            (service.unbounded ? ", \"unbounded\": true" : "") + "}";
  }
  text += "], \"rules\": ";
  if (!r.rules_computed) text += "null";
  for (std::size_t index = 0; r.rules_computed && index < r.rules.size(); ++index) {
    const rule_service& service = r.rules[index];
    text += std::string(index > 0 ? ", " : "[") +
            "{\"rule\": " + json_text::string(controller_package::rules()[index].name) +
            ", \"states\": " + std::to_string(service.states) + ", \"shortest_session_cycles\": " +
            number_or_null(service.states > 0, service.shortest_session_cycles) + "}";
  }
  if (r.rules_computed) text += r.rules.empty() ? "[]" : "]";
  // Why it holds or not: each check's verdict, and the first violations with their files.
  text += ", \"checks\": [";
  for (std::size_t at = 0; at < checks.size(); ++at) {
    text += std::string(at > 0 ? ", " : "") + "{\"check\": " + json_text::string(checks[at].name) +
            ", \"verdict\": " + json_text::string(verdict_of(r, at)) + "}";
  }
  text += "], \"violations\": [";
  for (std::size_t at = 0; at < r.violations.size() && at < shown_violations; ++at) {
    const violation& v = r.violations[at];
    text += std::string(at > 0 ? ", " : "") +
            "{\"check\": " + json_text::string(checks.at(check_of(v.what)).name) +
            ", \"what\": " + json_text::string(v.what) +
            ", \"state\": " + json_text::string(describe(state_of(v.state))) +
            ", \"session\": " + json_text::string(violation_file(at + 1, session_folder)) + "}";
  }
  return text + "], \"violation_count\": " + std::to_string(r.violation_count) + "}\n";
}

}  // namespace verify
