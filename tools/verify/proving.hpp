#pragma once

// A proof as elevator-verify says it: the report, the violations with the sessions that
// lead to them and the commands that replay them, and the session files to write; of the
// controller in force, or of many rules files at once.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "explorer.hpp"
#include "files_at_once.hpp"
#include "memory_shortage.hpp"

namespace verify {

// The sessions replay with elevator-variant and the rules file at path, not elevator.
void replay_with_rules(const std::string& path);

// Makes the folder if need be, and makes sure a file can be written in it, before the
// exploration rather than after it.
void prepare_witness_dir(const std::string& dir);

// The files written after the report: a file that cannot be written gets a line of its
// own, and the others are still written.
struct file_writes {
  bool all_written = true;
  void write(const std::string& path, const std::string& bytes);
};

// One proof of the controller in force, as the tool says it: standard output, the
// session files to write, and whether a violation was found.
struct proof_said {
  std::string out;
  std::vector<std::pair<std::string, std::string>> files;
  bool violated = false;
};

// The witnesses go to witness_dir when there is one; the violations' sessions then go
// there too, or else to violation_folder (the current folder when it is empty). What
// fails in the exploration is thrown, as explore throws it.
proof_said prove(const options& how, bool as_json, bool quiet,
                 const std::optional<std::string>& witness_dir,
                 const std::string& violation_folder);

// Proves each rules file, a block of output each (with as_json, a JSON object each, on a
// line), and says how many hold. Each file's sessions go to a folder of its own, named
// after it: under witness_dir, or in the current folder. The files are proven at once,
// in worker processes that share the jobs, and said in their order.
int prove_each(const std::vector<std::string>& paths, options how, bool as_json, bool quiet,
               const std::optional<std::string>& witness_dir);

}  // namespace verify
