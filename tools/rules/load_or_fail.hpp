#pragma once

// For the command-line tools: a rules file that cannot be read ends the tool.

#include <string>

#include "cli.hpp"
#include "rules_file.hpp"

namespace rules_file {

// The rows of the file at the path, or the tool fails with status 2 and the one line that
// says why.
inline table load_or_fail(const std::string& path) {
  try {
    return load(path);
  } catch (const error& failure) {
    cli::fail(failure.message);
  }
}

}  // namespace rules_file
