/*
 * Hands a failed check to the console as a failed_check error, with the caller's place.
 */
#include "check/check.hpp"

#include "console/console.hpp"

namespace check {

void fail(const char* phrase, const char* file, int line) {
  console::raise_at(console::error_kind::failed_check, phrase, file, line);
}

}  // namespace check
