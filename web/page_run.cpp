#include "page_run.hpp"

namespace page {

std::string result;
std::optional<trace::follower> follower;
const trace::run* read = nullptr;
std::string rejected;
rules_file::table rules_read;
std::span<const rule_table::row> in_force = rule_table::program_rows;
std::string in_force_text;

bool own_rules() {
  return in_force.data() == rule_table::program_rows.data();
}

}  // namespace page
