// The proof for the page: elevator-verify's explorer on the rules the page gives it, run
// in a worker with one job. It answers what elevator-verify --rules FILE --json prints,
// and beside it what the page shows of a verdict: each violation with the session that
// drives the program into it, and the sessions of the worst waits and of the rules.

#include <emscripten.h>

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

#include "control/controller_package.hpp"
#include "explorer.hpp"
#include "json_text.hpp"
#include "report.hpp"
#include "rules_file.hpp"
#include "workers.hpp"

// Tells the page how far the proof has come.
EM_JS(void, page_progress, (const char* phase, double states),
      { Module.progress(UTF8ToString(phase), states); });

namespace {

std::string result;
rules_file::table rules;
verify::report proven;  // kept for the waits of the other worker's buttons

void progress(const char* phase, std::uint64_t states) {
  page_progress(phase, static_cast<double>(states));
}

// The waits of the buttons first to end - 1, a line each, "BIT WITHOUT WORST STATE
// LOOP_FIRST LOOP_LAST WITNESS_BYTES ENDLESS_BYTES", the two sessions after it; the loop's
// cycles are 0 when the wait is bounded.
std::string waits_of(const verify::report& r, int first, int end) {
  std::string text;
  for (int bit = first; bit < end; ++bit) {
    const verify::button_service& b = r.buttons.at(static_cast<std::size_t>(bit));
    text += std::to_string(bit) + " " + std::to_string(b.without_presses) + " " +
            std::to_string(b.worst_wait) + " " + std::to_string(b.worst_state.value) + " " +
            std::to_string(b.loop_first_cycle) + " " + std::to_string(b.loop_last_cycle) + " " +
            std::to_string(b.witness.size()) + " " + std::to_string(b.endless_session.size()) +
            "\n" + b.witness + b.endless_session;
  }
  return text;
}

// Reads the next number of the waits and the space or line feed after it.
template <typename Number>
Number next_number(std::string_view& text) {
  Number n{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (error != std::errc{} || end == text.data() + text.size())
    throw std::invalid_argument("waits");
  text.remove_prefix(static_cast<std::size_t>(end - text.data()) + 1);
  return n;
}

// Puts the waits another worker worked out into the report.
void add_waits(verify::report& r, std::string_view text) {
  while (!text.empty()) {
    const auto bit = next_number<std::size_t>(text);
    verify::button_service& b = r.buttons.at(bit);
    b.without_presses = next_number<int>(text);
    b.worst_wait = next_number<int>(text);
    b.worst_state.value = next_number<std::uint32_t>(text);
    b.loop_first_cycle = next_number<int>(text);
    b.loop_last_cycle = next_number<int>(text);
    b.unbounded = b.loop_first_cycle > 0;
    const auto witness = next_number<std::size_t>(text);
    const auto endless = next_number<std::size_t>(text);
    if (witness + endless > text.size()) throw std::invalid_argument("waits");
    b.witness = text.substr(0, witness);
    b.endless_session = text.substr(witness, endless);
    text.remove_prefix(witness + endless);
  }
}

// The verdict beside the JSON: {"json": TEXT, "violations": [{"what", "from",
// "session"}, ...], "violation_count": N, "rest_session": TEXT, "wait_sessions": [TEXT,
// ...], "rule_sessions": [TEXT or null, ...]}.
std::string verdict(const verify::report& r, int first, int end) {
  std::string text = "{\"json\":" + json_text::string(verify::json(r)) + ",\"violations\":[";
  std::size_t listed = 0;
  for (const verify::violation& v : r.violations) {
    if (listed == verify::shown_violations) break;
    text += std::string(listed++ > 0 ? "," : "") + "{\"what\":" + json_text::string(v.what) +
            ",\"from\":" + json_text::string(verify::describe(verify::state_of(v.state))) +
            ",\"session\":" + json_text::string(v.session + "e\nn\n") + "}";
  }
  text += "],\"violation_count\":" + std::to_string(r.violation_count);
  text += ",\"rest_session\":" + (r.rest_computed ? json_text::string(r.rest_witness) : "null");
  text += ",\"wait_sessions\":[";
  for (std::size_t bit = 0; bit < r.buttons.size(); ++bit) {
    text += (bit > 0 ? "," : "") +
            (r.wait_computed ? json_text::string(r.buttons[bit].witness) : std::string("null"));
  }
  text += "],\"rule_sessions\":[";
  for (std::size_t index = 0; index < r.rules.size(); ++index) {
    const bool shown = r.rules_computed && r.rules[index].states > 0;
    text += (index > 0 ? "," : "") + (shown ? json_text::string(r.rules[index].witness) : "null");
  }
  return text + "],\"waits\":" + json_text::string(r.wait_computed ? waits_of(r, first, end) : "") +
         "}";
}

}  // namespace

extern "C" {

// Proves the rules of the text (the program's own when it is empty), working out the
// waits of the buttons first to end - 1 only. The answer is the verdict, or {"error":
// MESSAGE} as elevator-verify would say it; "waits" carries the buttons' waits worked out
// here, for the worker that has the others (add_waits).
EMSCRIPTEN_KEEPALIVE const char* prove(const char* text, int length, int first, int end) {
  try {
    if (length > 0) {
      rules = rules_file::read(rules_file::page_file_name,
                               std::string(text, static_cast<std::size_t>(length)));
      controller_package::follow(rules.rows, rules_file::page_file_name);
    }
    verify::options how;
    how.jobs = 1;
    how.progress = progress;
    how.first_button = first;
    how.button_end = end;
    proven = verify::explore(controller_package::controller, how);
    result = verdict(proven, first, end);
  } catch (const rules_file::error& failure) {
    result = "{\"error\":" + json_text::string(failure.message) + "}";
  } catch (const std::bad_alloc&) {
    result = "{\"error\":\"out of memory\"}";
  } catch (const verify::worker_failure&) {
    result = "{\"error\":\"a worker failed\"}";
  } catch (const verify::exploration_failure& failure) {
    result =
        "{\"error\":" + json_text::string("the exploration cannot go on: " + failure.what) + "}";
  }
  return result.c_str();
}

// The verdict with the waits of the other buttons, which another worker worked out on the
// same rules (its answer's "waits").
EMSCRIPTEN_KEEPALIVE const char* prove_with_waits(const char* text, int length) {
  try {
    add_waits(proven, std::string_view(text, static_cast<std::size_t>(length)));
    verify::note_waits(proven);
    result = verdict(proven, 0, 0);
  } catch (const std::exception& failure) {
    result =
        "{\"error\":" +
        json_text::string(std::string("the waits could not be put together: ") + failure.what()) +
        "}";
  }
  return result.c_str();
}

}  // extern "C"
