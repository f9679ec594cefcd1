#include "grading.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <string_view>
#include <utility>

#include "cli.hpp"
#include "control/controller_package.hpp"
#include "files_at_once.hpp"
#include "json_text.hpp"
#include "judging.hpp"
#include "requirements.hpp"
#include "rules_file.hpp"

namespace verify {

std::string session_folder_of(const std::string& path, std::set<std::string>& taken) {
  std::string stem = std::filesystem::path(path).stem().string();
  if (stem.empty()) stem = "rules";
  std::string name = stem;
  for (int n = 2; taken.contains(name); ++n)
    name = stem + "-" + std::to_string(n);
  taken.insert(name);
  return name;
}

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
  std::string error;  // why it cannot be read, or empty
  std::vector<verdict> verdicts;
  std::vector<std::string> sessions;  // by requirement; empty where none was written
  bool holds = true;
};

std::string line_of(const graded& g, const requirement& r, const verdict& v, std::size_t at) {
  std::string line = g.path + ": " + r.text + ": " + v.outcome;
  if (!v.figure.empty()) line += " (" + v.figure + ")";
  if (!v.why.empty()) line += ": " + v.why;
  if (!g.sessions[at].empty()) {
    line += "; replay: elevator-variant " + g.path + " < " + g.sessions[at];
  } else if (!v.session.empty()) {
    line += "; its session: with --witness-dir=DIR";
  }
  return line + "\n";
}

std::string json_of(const graded& g, const std::vector<requirement>& requirements) {
  json_text::writer out(json_text::layout::compact);
  out.object().member("rules", g.path);
  if (!g.error.empty()) {
    out.member("error", g.error).end_object();
    return out.text() + "\n";
  }
  out.member("holds", g.holds).key("requirements");
  write_verdicts(out, requirements, g.verdicts, g.sessions);
  out.end_object();
  return out.text() + "\n";
}

// A file proven and judged, as bytes a worker hands back: why it cannot be read (empty
// when it can), then each verdict's outcome, figure, why and session.
std::string judged_file(const std::string& path, const std::vector<requirement>& requirements,
                        options watching, int jobs) {
  std::string bytes;
  rules_file::table rules;
  if (!follow_rules_file(path, rules, bytes)) return bytes;
  watching.jobs = jobs;
  const report proof = explore(controller_package::controller, watching);
  for (const verdict& v : judge(requirements, proof, rules.rows)) {
    put_field(bytes, v.outcome);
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
  while (!bytes.empty()) {
    verdict v;
    v.outcome = take_field(bytes);
    v.figure = take_field(bytes);
    v.why = take_field(bytes);
    v.session = take_field(bytes);
    g.verdicts.push_back(v);
  }
  return g;
}

}  // namespace

int grade(const std::vector<std::string>& rules_paths, const std::string& requirements_path,
          const options& how, bool as_json, const std::optional<std::string>& witness_dir) {
  std::vector<requirement> requirements;
  try {
    requirements = load_requirements(requirements_path);
  } catch (const rules_file::error& e) {
    cli::fail(e.message);
  }
  const std::vector<watch> watches = watches_of(requirements);
  options watching = how;
  watching.watches = watches;
  // Each file's proof goes as far as its requirements need: the waits of the buttons
  // they name, or none.
  watching.waits_asked = waits_asked(requirements);
  watching.compute_wait = watching.waits_asked != 0;
  std::set<std::string> folders;
  int meeting = 0;
  int failing = 0;
  int unreadable = 0;
  bool all_written = true;
  const std::vector<std::string> said =
      files_at_once(rules_paths.size(), how.jobs, [&](std::size_t index, int jobs) {
        return judged_file(rules_paths[index], requirements, watching, jobs);
      });
  for (std::size_t index = 0; index < rules_paths.size(); ++index) {
    const std::string& path = rules_paths[index];
    graded g = graded_of(path, work_or_failure(said[index]));
    if (!g.error.empty()) {
      ++unreadable;
      cli::write_output(as_json ? json_of(g, requirements)
                                : path + ": cannot be read: " + g.error + "\n");
      continue;
    }
    g.sessions.assign(g.verdicts.size(), {});
    const std::string folder =
        witness_dir ? *witness_dir + "/" + session_folder_of(path, folders) : "";
    for (std::size_t at = 0; at < g.verdicts.size(); ++at) {
      const verdict& v = g.verdicts[at];
      if (v.outcome != "held") g.holds = false;
      if (folder.empty() || v.session.empty()) continue;
      if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
        cli::complain("cannot make " + folder + ": " + cli::reason(errno));
        all_written = false;
        continue;
      }
      const std::string file = folder + "/requirement-" + std::to_string(at + 1) + ".session";
      const int error_number = cli::write_file_or_error(file, v.session);
      if (error_number != 0) {
        cli::complain("cannot write " + file + ": " + cli::reason(error_number));
        all_written = false;
        continue;
      }
      g.sessions[at] = file;
    }
    (g.holds ? meeting : failing) += 1;
    std::string out;
    if (as_json) {
      out = json_of(g, requirements);
    } else {
      for (std::size_t at = 0; at < g.verdicts.size(); ++at)
        out += line_of(g, requirements[at], g.verdicts[at], at);
    }
    cli::write_output(out);
  }
  controller_package::follow(rule_table::program_rows);
  if (!as_json) {
    cli::write_output(std::to_string(rules_paths.size()) +
                      " rules files: " + std::to_string(meeting) + " meet every requirement, " +
                      std::to_string(failing) + " do not, " + std::to_string(unreadable) +
                      " cannot be read\n");
  }
  if (unreadable > 0 || !all_written) return 2;
  return failing > 0 ? 1 : 0;
}

}  // namespace verify
