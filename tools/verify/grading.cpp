/*
 * Proves rules files against one shared list of requirements, writes a line or a JSON object for
 * each result, and gives an exit status. The requirements are read first and turned into the
 * watches and waits that each proof must work out. Each file is then followed, explored and
 * judged, in a worker process when several run at once, and its verdicts come back as
 * length-prefixed fields. These are decoded in the order the files were given, so folder names,
 * output and counts do not depend on which worker finished first. The rules in force are state of
 * the whole process, so they are set before a proof and put back at the end.
 */
#include "grading.hpp"

#include <set>
#include <string_view>
#include <utility>

#include "cli.hpp"
#include "control/controller_package.hpp"
#include "files_at_once.hpp"
#include "json_text.hpp"
#include "judging.hpp"
#include "memory_shortage.hpp"
#include "names.hpp"
#include "requirements.hpp"
#include "rules_file.hpp"

namespace verify {

// Two paths that both give the stem "own" get "own" and "own-2"; a later path whose stem is itself
// "own-2" then gets "own-2-2". The set must be the same one for the whole grade, or a later file
// could be given an earlier one's folder.
std::string session_folder_of(const std::string& path, std::set<std::string>& taken) {
  const std::string stem = names::folder_name(path, ".rules");
  std::string name = stem;
  for (int n = 2; taken.contains(name); ++n)
    name = stem + "-" + std::to_string(n);
  taken.insert(name);
  return name;
}

// Puts the first field of the reply in either case: the message when loading fails, an empty field
// when it succeeds. The table is filled for the caller, which still needs its rows for judging
// once the proof is done.
bool follow_rules_file(const std::string& path, rules_file::table& rules, std::string& bytes) {
  try {
    rules = rules_file::load(path);
  } catch (const rules_file::error& e) {
    put_field(bytes, e.message);
    return false;
  }
  put_field(bytes, "");
  controller_package::follow(rules.rows, path, rules.flags);
  return true;
}

namespace {

// One file graded: its verdicts, and the sessions of its failures as written.
struct graded {
  std::string path;
  std::string error;         // why it cannot be read, or empty
  bool proof_fails = false;  // a check of its proof failed
  std::vector<verdict> verdicts;
  std::vector<std::string> sessions;  // by requirement; empty where none was written
  // Starts true and is cleared by the first verdict other than held. A file with an error has no
  // verdicts and keeps true, so the error has to be looked at first.
  bool holds = true;
};

// The requirements of every file given, in their order, and the file each is from.
struct requirements_read {
  std::vector<std::string> paths;
  std::vector<requirement> all;
  // Grows in step with all, one entry for each requirement, so one index serves both and the
  // verdicts too.
  std::vector<std::size_t> file_of;  // by requirement, its place in paths
};

// "own.rules: wait up 0 <= 78: held (78)", the requirements file named after the rules
// file's when there are several; every name as it reads on one line.
std::string line_of(const graded& g, const requirements_read& asked, std::size_t at) {
  const verdict& v = g.verdicts[at];
  std::string line = names::printable(g.path) + ": ";
  if (asked.paths.size() > 1) line += names::printable(asked.paths[asked.file_of[at]]) + ": ";
  line += names::printable(asked.all[at].text) + ": " + std::string(name_of(v.outcome));
  if (!v.figure.empty()) line += " (" + v.figure + ")";
  if (!v.why.empty()) line += ": " + names::printable(v.why);
  if (!g.sessions[at].empty()) {
    line += "; replay: elevator-variant " + names::shell_word(g.path) + " < " +
            names::shell_word(g.sessions[at]);
  } else if (!v.session.empty()) {
    line += "; its session: with --witness-dir=DIR";
  }
  return line + "\n";
}

// A file with an error gives only its name and the error, with no holds member that could be taken
// for a grade.
std::string json_of(const graded& g, const requirements_read& asked) {
  json_text::writer out(json_text::layout::compact);
  out.object().member("rules_file", g.path);
  if (!g.error.empty()) {
    out.member("error", g.error).end_object();
    return out.text() + "\n";
  }
  out.member("holds", g.holds).member("proof_fails", g.proof_fails).key("requirements");
  write_verdicts(out, asked.all, g.verdicts, g.sessions,
                 asked.paths.size() > 1 ? std::span<const std::string>(asked.paths)
                                        : std::span<const std::string>(),
                 asked.file_of);
  out.end_object();
  return out.text() + "\n";
}

requirements_read read_all(const std::vector<std::string>& paths) {
  requirements_read asked;
  asked.paths = paths;
  std::size_t watched = 0;
  for (std::size_t file = 0; file < paths.size(); ++file) {
    std::vector<requirement> read;
    try {
      read = load_requirements(paths[file]);
    } catch (const rules_file::error& e) {
      cli::fail(e.message);
    }
    // Counted before the loop below moves the requirements out of read.
    watched += watches_of(read).size();
    for (requirement& r : read) {
      asked.all.push_back(std::move(r));
      asked.file_of.push_back(file);
    }
  }
  static_assert(most_watches == 16, "the message says the most watches");
  // The limit is on the sum over the files, since one exploration answers all the watches: files
  // with 10 and 7 make 17 and are refused. An exploration reports on no more than most_watches, so
  // a further one would have no answer.
  if (watched > most_watches)
    cli::fail("the requirements files hold " + std::to_string(watched) +
              " requirements of never ... when and same as: a grade watches at most 16");
  return asked;
}

// A file proven and judged, as bytes a worker hands back: why it cannot be read (empty
// when it can), then each verdict's outcome, figure, why and session.
std::string judged_file(const std::string& path, const std::vector<requirement>& requirements,
                        options watching, int jobs) {
  std::string bytes;
  rules_file::table rules;
  if (!follow_rules_file(path, rules, bytes)) return bytes;
  // The options are a copy, so this file's share of the jobs changes no other file's.
  watching.jobs = jobs;
  const report proof = explore(controller_package::controller, watching);
  put_field(bytes, proof.violation_count > 0 ? "1" : "0");
  for (const verdict& v : judge(requirements, proof, rules.rows)) {
    put_field(bytes, name_of(v.outcome));
    put_field(bytes, v.figure);
    put_field(bytes, v.why);
    put_field(bytes, v.session);
  }
  return bytes;
}

// The file as judged_file said it.
graded graded_of(const std::string& path, std::string_view bytes) {
  graded g;
  g.path = path;
  g.error = take_field(bytes);
  if (!g.error.empty()) return g;
  g.proof_fails = take_field(bytes) == "1";
  while (!bytes.empty()) {
    verdict v;
    v.outcome = outcome_named(take_field(bytes));
    v.figure = take_field(bytes);
    v.why = take_field(bytes);
    v.session = take_field(bytes);
    g.verdicts.push_back(v);
  }
  return g;
}

}  // namespace

int grade(const std::vector<std::string>& rules_paths,
          const std::vector<std::string>& requirements_paths, const options& how, bool as_json,
          const std::optional<std::string>& witness_dir) {
  const requirements_read asked = read_all(requirements_paths);
  const std::vector<requirement>& requirements = asked.all;
  const std::vector<watch> watches = watches_of(requirements);
  options watching = how;
  // Only a view of the vector above, which must therefore outlive the proofs.
  watching.watches = watches;
  // Each file's proof goes as far as its requirements need: the waits of the buttons
  // they name, or none.
  watching.waits_asked = waits_asked(requirements);
  watching.compute_wait = watching.waits_asked != 0;
  std::set<std::string> folders;
  int meeting = 0;
  int meeting_but_failing_proof = 0;
  int failing = 0;
  int unreadable = 0;
  bool all_written = true;
  const std::vector<std::string> said = files_at_once(
      rules_paths.size(), how.jobs, how.every_state, [&](std::size_t index, int jobs) {
        return judged_file(rules_paths[index], requirements, watching, jobs);
      });
  memory_shortages unproven;
  for (std::size_t index = 0; index < rules_paths.size(); ++index) {
    const std::string& path = rules_paths[index];
    graded g;
    bool proven = true;
    // Only a lack of memory becomes this file's own error, and the grade goes on to the next.
    // Other failures of a worker or an exploration pass to the caller.
    try {
      g = graded_of(path, work_or_failure(said[index]));
    } catch (const file_short_of_memory& short_of) {
      g.path = path;
      g.error = unproven.reason(short_of);
      proven = false;
    }
    // Each file's folder is made anew, and holds only the sessions of this grade.
    const std::string folder =
        witness_dir ? *witness_dir + "/" + session_folder_of(path, folders) : "";
    std::vector<std::pair<std::string, std::string>> sessions;
    // One entry for each verdict even when nothing is written, because line_of looks up every
    // verdict's place.
    g.sessions.assign(g.verdicts.size(), {});
    for (std::size_t at = 0; at < g.verdicts.size(); ++at) {
      const verdict& v = g.verdicts[at];
      if (v.outcome != outcome::held) g.holds = false;
      if (folder.empty() || v.session.empty()) continue;
      // Numbered from 1 through all the requirements files together: after a file of three, the
      // next file's first is requirement-4.
      const std::string name = "requirement-" + std::to_string(at + 1) + ".session";
      sessions.emplace_back(name, v.session);
      g.sessions[at] = std::string(folder).append("/").append(name);
    }
    if (!folder.empty()) {
      const int error_number = cli::write_folder(folder, sessions);
      if (error_number != 0) {
        cli::complain("cannot write " + names::printable(folder) + ": " +
                      cli::reason(error_number));
        all_written = false;
        // The paths were noted before the writing, so they are dropped here, ahead of the output,
        // lest it name sessions that were not written.
        g.sessions.assign(g.verdicts.size(), {});
      }
    }
    if (!g.error.empty()) {
      if (proven) ++unreadable;
      cli::write_output(as_json ? json_of(g, asked)
                                : names::printable(path) + (proven ? ": cannot be read: " : ": ") +
                                      names::printable(g.error) + "\n");
      continue;
    }
    if (g.holds) {
      ++meeting;
      // Such a file still counts as meeting the requirements; the summary mentions it, but the
      // exit status does not change.
      if (g.proof_fails) ++meeting_but_failing_proof;
    } else {
      ++failing;
    }
    std::string out;
    if (as_json) {
      out = json_of(g, asked);
    } else {
      for (std::size_t at = 0; at < g.verdicts.size(); ++at)
        out += line_of(g, asked, at);
    }
    cli::write_output(out);
  }
  // Where the files were worked on in this process, the last one's rules are still in force here.
  controller_package::follow(rule_table::program_rows);
  if (!as_json) {
    const std::string but = meeting_but_failing_proof == 0
                                ? ""
                                : " (" + std::to_string(meeting_but_failing_proof) + " of them " +
                                      (meeting_but_failing_proof == 1 ? "breaks" : "break") +
                                      " the proof)";
    cli::write_output(std::to_string(rules_paths.size()) +
                      " rules files: " + std::to_string(meeting) + " meet every requirement" + but +
                      ", " + std::to_string(failing) + " do not, " + std::to_string(unreadable) +
                      " cannot be read" + unproven.counted() + "\n");
  }
  unproven.say(rules_paths.size(), how.jobs);
  // A file left ungraded or a folder not written outweighs a failed requirement: with three files
  // failing and one unreadable the status is 2, not 1.
  if (unreadable > 0 || unproven.files > 0 || !all_written) return 2;
  return failing > 0 ? 1 : 0;
}

}  // namespace verify
