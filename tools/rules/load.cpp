/*
 * Reads and parses the file at a path; either step's failure reaches the caller as
 * rules_file::error.
 */
#include "input_file.hpp"
#include "rules_file.hpp"

namespace rules_file {

table load(const std::string& path) {
  try {
    return read(path, input_file::read(path, largest_file, "1 MiB"));
  } catch (const input_file::failure& failure) {
    throw error{failure.message};
  }
}

}  // namespace rules_file
