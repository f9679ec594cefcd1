/*
 * Holds the state the page's exports share; each change of rules sets rows, flags, text and
 * ownership together so that they agree.
 */
#include "page_run.hpp"

#include <utility>

namespace page {

std::string result;
std::optional<trace::follower> follower;
const trace::run* read = nullptr;
std::string rejected;
std::span<const rule_table::row> in_force = rule_table::program_rows;
std::span<const std::string_view> in_force_flags;
std::string in_force_text;

namespace {
rules_file::table rules_read;  // the rows in force when they are not the program's
bool own = true;
}  // namespace

bool own_rules() {
  return own;
}

void follow_program_rules(std::string text) {
  in_force = rule_table::program_rows;
  in_force_flags = {};
  in_force_text = std::move(text);
  own = true;
}

void follow_rules_read(rules_file::table rules, std::string text) {
  // The table is stored before the spans are taken, since they view its storage; a later call
  // replaces what they viewed.
  rules_read = std::move(rules);
  in_force = rules_read.rows;
  in_force_flags = rules_read.flags;
  in_force_text = std::move(text);
  own = false;
}

}  // namespace page
