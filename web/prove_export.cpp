// The proof for the page: elevator-verify's explorer on the rules the page gives it, run
// in a worker with one job. It answers what elevator-verify --rules FILE --json prints,
// and beside it what the page shows of a verdict: each violation with the session that
// drives the program into it, and the sessions of the worst waits and of the rules.

#include <emscripten.h>

#include <cstddef>
#include <cstdint>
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

// The verdict beside the JSON: {"json": TEXT, "violations": [{"what", "from",
// "session"}, ...], "violation_count": N, "rest_session": TEXT, "wait_sessions": [TEXT,
// ...], "rule_sessions": [TEXT or null, ...]}, and "requirements" (or
// "requirements_error": MESSAGE) when there are any.
std::string verdict(const verify::report& r) {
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
  out.end_list();
  write_requirements(out, r);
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

// Proves the rules of the text (the program's own when it is empty) and judges the
// requirements given (none when their text is empty). The answer is the verdict, or
// {"error": MESSAGE} as elevator-verify would say it.
EMSCRIPTEN_KEEPALIVE const char* prove(const char* text, int length, const char* required,
                                       int required_length) {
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
    result = verdict(verify::explore(controller_package::controller, how));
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

}  // extern "C"
