#pragma once

// Rules files graded against requirements: each file proven, and each requirement
// judged on its proof.

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "findings.hpp"
#include "rules_file.hpp"

namespace verify {

// The folder of a rules file's sessions: its name without .rules, made safe as a folder's
// name (never '.', '..' or hidden), told apart from one of the same name in another
// folder by a number; taken holds the names given so far.
std::string session_folder_of(const std::string& path, std::set<std::string>& taken);

// Reads the rules file at path into rules and puts its rows in force, for a worker's work
// on it: the work's bytes begin with why the file cannot be read, empty when it was read.
// False when it was not, and the work ends there.
bool follow_rules_file(const std::string& path, rules_file::table& rules, std::string& bytes);

// Proves each rules file and judges on it the requirements of every file at
// requirements_paths: a line per file and requirement, then a line of the count (with
// as_json, a JSON object per file and line). The sessions of the failures go to a folder
// of each file's own under witness_dir, when one is given, which must exist; the folder
// is made anew. The exploration's own
// failures (memory, workers) are thrown, as explore throws them. The status: 0 when every
// requirement of every file holds, 1 when one does not, 2 when a file cannot be read or a
// session cannot be written.
int grade(const std::vector<std::string>& rules_paths,
          const std::vector<std::string>& requirements_paths, const options& how, bool as_json,
          const std::optional<std::string>& witness_dir);

}  // namespace verify
