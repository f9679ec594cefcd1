// The proof for the page: elevator-verify's explorer on the rules the page gives it, run
// in a worker with one job. It answers what elevator-verify --rules FILE --json prints,
// and beside it what the page shows of a verdict: each violation with the session that
// drives the program into it, and the sessions of the worst waits and of the rules.

#include <emscripten.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <new>
#include <string>

#include "control/controller_package.hpp"
#include "explorer.hpp"
#include "json_text.hpp"
#include "judging.hpp"
#include "report.hpp"
#include "requirements.hpp"
#include "rules_file.hpp"
#include "workers.hpp"

// Tells the page how far the proof has come.
EM_JS(void, page_progress, (const char* phase, double states),
      { Module.progress(UTF8ToString(phase), states); });

namespace {

std::string result;
rules_file::table rules;
verify::report proven;  // kept for the waits of the other worker's buttons
// The requirements the page judges the rules on, and what the proof watches for them.
std::vector<verify::requirement> requirements;
std::vector<verify::watch> watches;
std::string requirements_error;

// A requirement of the page names the program's own rules as own.rules, and no other file.
rules_file::table page_rules_file(const std::string& path) {
  if (path == "own.rules")
    return rules_file::read(path, rules_file::print(rule_table::program_rows));
  throw rules_file::error{"the page knows own.rules, the program's own rules, and no other file"};
}

std::span<const rule_table::row> rows_proven() {
  return controller_package::rules();
}

// The requirements judged on the whole proof, as elevator-verify --require --json gives
// them: [{"requirement", "verdict", "figure", "why", "session"}, ...], the session a text.
void write_requirements(json_text::writer& out, const verify::report& r) {
  if (!requirements_error.empty()) {
    out.member("requirements_error", requirements_error);
    return;
  }
  if (requirements.empty()) return;
  const std::vector<verify::verdict> verdicts = verify::judge(requirements, r, rows_proven());
  std::vector<std::string> sessions;
  for (const verify::verdict& v : verdicts)
    sessions.push_back(v.session);
  out.key("requirements");
  verify::write_verdicts(out, requirements, verdicts, sessions);
}

void progress(const char* phase, std::uint64_t states) {
  page_progress(phase, static_cast<double>(states));
}

// The waits of the buttons first to end - 1 as JSON, for the worker that has the others:
// [{"bit": BIT, "without_presses": N, "worst_wait": N, "worst_state": STATE,
// "loop_first_cycle": N, "loop_last_cycle": N, "witness": SESSION, "endless_session":
// SESSION}, ...]; the loop's cycles are 0 when the wait is bounded.
void write_waits(json_text::writer& out, const verify::report& r, int first, int end) {
  out.list();
  for (int bit = first; bit < end; ++bit) {
    const verify::button_service& b = r.buttons.at(static_cast<std::size_t>(bit));
    out.object()
        .member("bit", bit)
        .member("without_presses", b.without_presses)
        .member("worst_wait", b.worst_wait)
        .member("worst_state", b.worst_state.value)
        .member("loop_first_cycle", b.loop_first_cycle)
        .member("loop_last_cycle", b.loop_last_cycle)
        .member("witness", b.witness)
        .member("endless_session", b.endless_session)
        .end_object();
  }
  out.end_list();
}

// The verdict beside the JSON: {"json": TEXT, "violations": [{"what", "from",
// "session"}, ...], "violation_count": N, "rest_session": TEXT, "wait_sessions": [TEXT,
// ...], "rule_sessions": [TEXT or null, ...], "waits": WAITS}, and once the proof is
// whole (every button's waits in, or none to come) "requirements" (or
// "requirements_error": MESSAGE) when there are any.
std::string verdict(const verify::report& r, int first, int end, bool whole) {
  json_text::writer out(json_text::layout::compact);
  out.object().member("json", verify::json(r)).key("violations").list();
  std::size_t listed = 0;
  for (const verify::violation& v : r.violations) {
    if (listed++ == verify::shown_violations) break;
    out.object()
        .member("what", v.what)
        .member("from", verify::describe(verify::state_of(v.state)))
        .member("session", v.session + "e\nn\n")
        .end_object();
  }
  out.end_list().member("violation_count", r.violation_count).key("rest_session");
  if (r.rest_computed) {
    out.string(r.rest_witness);
  } else {
    out.null();
  }
  out.key("wait_sessions").list();
  for (const verify::button_service& b : r.buttons) {
    if (r.wait_computed) {
      out.string(b.witness);
    } else {
      out.null();
    }
  }
  out.end_list().key("rule_sessions").list();
  for (const verify::rule_service& rule : r.rules) {
    if (r.rules_computed && rule.states > 0) {
      out.string(rule.witness);
    } else {
      out.null();
    }
  }
  out.end_list().key("waits");
  if (r.wait_computed) {
    write_waits(out, r, first, end);
  } else {
    out.list().end_list();
  }
  // Judged once the proof is whole: here, or once the other worker's waits are in.
  if (whole || !r.wait_computed) write_requirements(out, r);
  out.end_object();
  return out.text();
}

// {"error": MESSAGE}, as elevator-verify would say it.
std::string error_answer(const std::string& message) {
  json_text::writer out(json_text::layout::compact);
  out.object().member("error", message).end_object();
  return out.text();
}

}  // namespace

extern "C" {

// Proves the rules of the text (the program's own when it is empty), working out the
// waits of the buttons first to end - 1 only, and the way to rest only where first is 0,
// and judges the requirements given (none when their text is empty) once the proof is
// whole. The answer is the verdict, or {"error": MESSAGE} as elevator-verify would say it;
// "waits" carries the buttons' waits worked out here, for the worker that has the others
// (add_wait).
EMSCRIPTEN_KEEPALIVE const char* prove(const char* text, int length, int first, int end,
                                       const char* required, int required_length) {
  try {
    if (length > 0) {
      rules = rules_file::read(rules_file::page_file_name,
                               std::string(text, static_cast<std::size_t>(length)));
      controller_package::follow(rules.rows, rules_file::page_file_name, rules.flags);
    }
    if (required_length > 0) {
      try {
        requirements = verify::read_requirements(
            verify::page_requirements_name,
            std::string_view(required, static_cast<std::size_t>(required_length)), page_rules_file);
      } catch (const rules_file::error& failure) {
        requirements_error = failure.message;
      }
    }
    watches = verify::watches_of(requirements);
    verify::options how;
    how.watches = watches;
    how.jobs = 1;
    how.progress = progress;
    how.first_button = first;
    how.button_end = end;
    // The worker of the first buttons proves the way to rest; the others need not.
    how.rest_elsewhere = first > 0;
    proven = verify::explore(controller_package::controller, how);
    result = verdict(proven, first, end, first <= 0 && end >= verify::button_count);
  } catch (const rules_file::error& failure) {
    result = error_answer(failure.message);
  } catch (const std::bad_alloc&) {
    result = error_answer("out of memory");
  } catch (const verify::worker_failure&) {
    result = error_answer("a worker failed");
  } catch (const verify::exploration_failure& failure) {
    result = error_answer("the exploration cannot go on: " + failure.what);
  }
  return result.c_str();
}

// Puts in the wait of a button that another worker worked out on the same rules (its
// answer's "waits"), before prove_with_waits.
EMSCRIPTEN_KEEPALIVE void add_wait(int bit, int without_presses, int worst_wait,
                                   unsigned worst_state, int loop_first_cycle, int loop_last_cycle,
                                   const char* witness, int witness_length, const char* endless,
                                   int endless_length) {
  verify::button_service& b = proven.buttons.at(static_cast<std::size_t>(bit));
  b.without_presses = without_presses;
  b.worst_wait = worst_wait;
  b.worst_state.value = worst_state;
  b.loop_first_cycle = loop_first_cycle;
  b.loop_last_cycle = loop_last_cycle;
  b.unbounded = loop_first_cycle > 0;
  b.witness.assign(witness, static_cast<std::size_t>(witness_length));
  b.endless_session.assign(endless, static_cast<std::size_t>(endless_length));
}

// The verdict, once the waits of the other buttons are in.
EMSCRIPTEN_KEEPALIVE const char* prove_with_waits() {
  try {
    verify::note_waits(proven);
    result = verdict(proven, 0, 0, true);
  } catch (const std::exception& failure) {
    result = error_answer(std::string("the waits could not be put together: ") + failure.what());
  }
  return result.c_str();
}

}  // extern "C"
