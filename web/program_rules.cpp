// The page's program follows the rules the page gives it before its main runs: the
// program's own, or those of a rules file, as elevator-variant follows them.

#include <emscripten.h>

#include <new>
#include <string>

#include "control/controller_package.hpp"
#include "rules_file.hpp"

namespace {

// The rules in force, whose rows live as long as the program runs.
rules_file::table rules_in_force;

}  // namespace

extern "C" {

// Follows the rules of the text; 0 when they were read, 1 when the text is not a rules
// file (the page reads it before it gives it) or memory ran out.
EMSCRIPTEN_KEEPALIVE int follow_rules(const char* text, int length) {
  try {
    rules_in_force = rules_file::read(rules_file::page_file_name,
                                      std::string(text, static_cast<std::size_t>(length)));
  } catch (const rules_file::error&) {
    return 1;
  } catch (const std::bad_alloc&) {
    return 1;
  }
  controller_package::follow(rules_in_force.rows, rules_file::page_file_name, rules_in_force.flags);
  return 0;
}

}  // extern "C"
