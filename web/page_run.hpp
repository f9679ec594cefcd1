#pragma once

// What the page's exports share: the run the program is writing, followed piece by piece,
// and the rules it is read by. An export's answer stays valid until the next call.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "reader.hpp"
#include "rules_file.hpp"

namespace page {

// The answer of the last export that answers with text.
extern std::string result;

// The run the program is writing, followed piece by piece, or why it is not one.
extern std::optional<trace::follower> follower;
extern const trace::run* read;
extern std::string rejected;

// The rules the runs are read by: the program's own, or those of a rules file.
extern std::span<const rule_table::row> in_force;
extern std::span<const std::string_view> in_force_flags;  // the names of their flags
// The rules in force as the user gave them, comments and layout kept; empty for the
// program's own as it prints them.
extern std::string in_force_text;
bool own_rules();
// Puts the program's own rules in force, or those read, as the text gave them.
void follow_program_rules(std::string text = {});
void follow_rules_read(rules_file::table rules, std::string text);

inline std::string_view text_of(const char* text, int length) {
  return {text, static_cast<std::size_t>(length)};
}

}  // namespace page
