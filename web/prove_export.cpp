// The proof for the page: elevator-verify's explorer on the rules the page gives it, run
// in a worker with one job. It answers what elevator-verify --rules FILE --json prints,
// and beside it what the page shows of a verdict: each violation with the session that
// drives the program into it, and the sessions of the worst waits and of the rules.

#include <emscripten.h>

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>

#include "control/controller_package.hpp"
#include "explorer.hpp"
#include "page_json.hpp"
#include "report.hpp"
#include "rules_file.hpp"
#include "workers.hpp"

// Tells the page how far the proof has come.
EM_JS(void, page_progress, (const char* phase, double states),
      { Module.progress(UTF8ToString(phase), states); });

namespace {

std::string result;
rules_file::table rules;

void progress(const char* phase, std::uint64_t states) {
  page_progress(phase, static_cast<double>(states));
}

// The verdict beside the JSON: {"json": TEXT, "violations": [{"what", "from",
// "session"}, ...], "violation_count": N, "rest_session": TEXT, "wait_sessions": [TEXT,
// ...], "rule_sessions": [TEXT or null, ...]}.
std::string verdict(const verify::report& r) {
  std::string text = "{\"json\":" + page_json::string(verify::json(r)) + ",\"violations\":[";
  std::size_t listed = 0;
  for (const verify::violation& v : r.violations) {
    if (listed == 5) break;
    text += std::string(listed++ > 0 ? "," : "") + "{\"what\":" + page_json::string(v.what) +
            ",\"from\":" + page_json::string(verify::describe(verify::state_of(v.state))) +
            ",\"session\":" + page_json::string(v.session + "e\nn\n") + "}";
  }
  text += "],\"violation_count\":" + std::to_string(r.violation_count);
  text += ",\"rest_session\":" + (r.rest_computed ? page_json::string(r.rest_witness) : "null");
  text += ",\"wait_sessions\":[";
  for (std::size_t bit = 0; bit < r.buttons.size(); ++bit) {
    text += (bit > 0 ? "," : "") +
            (r.wait_computed ? page_json::string(r.buttons[bit].witness) : std::string("null"));
  }
  text += "],\"rule_sessions\":[";
  for (std::size_t index = 0; index < r.rules.size(); ++index) {
    const bool shown = r.rules_computed && r.rules[index].states > 0;
    text += (index > 0 ? "," : "") + (shown ? page_json::string(r.rules[index].witness) : "null");
  }
  return text + "]}";
}

}  // namespace

extern "C" {

// Proves the rules of the text (the program's own when it is empty). The answer is the
// verdict, or {"error": MESSAGE} as elevator-verify would say it.
EMSCRIPTEN_KEEPALIVE const char* prove(const char* text, int length) {
  try {
    if (length > 0) {
      rules = rules_file::read("rules", std::string(text, static_cast<std::size_t>(length)));
      controller_package::follow(rules.rows);
    }
    verify::options how;
    how.jobs = 1;
    how.progress = progress;
    result = verdict(verify::explore(controller_package::controller, how));
  } catch (const rules_file::error& failure) {
    result = "{\"error\":" + page_json::string(failure.message) + "}";
  } catch (const std::bad_alloc&) {
    result = "{\"error\":\"out of memory\"}";
  } catch (const verify::worker_failure&) {
    result = "{\"error\":\"a worker failed\"}";
  } catch (const verify::exploration_failure& failure) {
    result = "{\"error\":" + page_json::string("the exploration cannot go on: " + failure.what) + "}";
  }
  return result.c_str();
}

}  // extern "C"
