#pragma once

// Requirements judged on a controller's proof: each held, failed with its figure and the
// session that shows it, or not checked when the proof failed before it.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "control/rule_table.hpp"
#include "findings.hpp"
#include "json_text.hpp"
#include "requirements.hpp"

namespace verify {

// How a requirement came out: held, failed, or not checked where the proof failed before
// it; named "held", "failed" and "not checked" where it is written.
enum class outcome : std::uint8_t { held, failed, not_checked };
std::string_view name_of(outcome o);
// The outcome of its name; not_checked for any other text.
outcome outcome_named(std::string_view name);

// A requirement judged: its outcome, its figure as the proof gives it ("38", "for ever",
// "2 rows: a, b"; empty where the proof did not get so far), why, and the session that
// shows a failure (empty where none does).
struct verdict {
  verify::outcome outcome = outcome::not_checked;
  std::string figure;
  std::string why;
  std::string session;
};

// Each requirement judged on the proof of the rows, which watched what watches_of says
// and worked out the waits waits_asked says.
std::vector<verdict> judge(std::span<const requirement> requirements, const report& proof,
                           std::span<const rule_table::row> rows);

// The verdicts as a JSON list, [{"requirement", "verdict", "figure", "why", "session"},
// ...]: each requirement as written, and the session given for it (null where empty).
// With the names of several requirements files, each verdict also says the one its
// requirement is from ("requirements_file"), by its place in them in file_of.
void write_verdicts(json_text::writer& out, std::span<const requirement> requirements,
                    std::span<const verdict> verdicts, std::span<const std::string> sessions,
                    std::span<const std::string> files = {},
                    std::span<const std::size_t> file_of = {});

}  // namespace verify
