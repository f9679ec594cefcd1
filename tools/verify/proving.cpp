#include "proving.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <set>
#include <string_view>

#include "cli.hpp"
#include "control/controller_package.hpp"
#include "files_at_once.hpp"
#include "grading.hpp"
#include "json_text.hpp"
#include "names.hpp"
#include "report.hpp"
#include "rules_file.hpp"
#include "sessions.hpp"

namespace verify {

namespace {

// A command that prints the bytes of a session.
std::string printf_command(const std::string& session) {
  std::string escaped;
  for (const char c : session) {
    if (c == '\n') {
      escaped += "\\n";
    } else if (c == '\\' || c == '%' || c == '\'') {
      escaped += c == '%' ? "%%" : c == '\\' ? "\\\\" : "'\\''";
    } else {
      escaped += c;
    }
  }
  return "printf '" + escaped + "'";
}

// The program that replays the sessions: elevator, or elevator-variant with the rules
// explored.
std::string replayer = "elevator";

// A session as a command line that replays it.
std::string replay_line(const std::string& session) {
  return printf_command(session) + " | " + replayer;
}

// "floor button 3", as the loop that waits for ever names it.
std::string waiting_button(int bit) {
  const button b = button_of(bit);
  return std::string(texts::of(b.kind).name) + " button " + std::to_string(b.floor);
}

std::string file_name_of(int bit) {
  std::string name = button_name(bit);
  for (char& c : name)
    c = c == ' ' ? '-' : c;
  return name + ".session";
}

// A rules file proven, as bytes a worker hands back: why it cannot be read, or an empty
// field, standard output, whether a violation was found and each session file's name and
// bytes.
std::string proof_of_file(const std::string& path, options how, bool as_json, bool quiet,
                          const std::optional<std::string>& witness_dir,
                          const std::string& folder) {
  std::string bytes;
  rules_file::table rules_read;
  if (!follow_rules_file(path, rules_read, bytes)) return bytes;
  replay_with_rules(path);
  const proof_said said =
      prove(how, as_json, quiet, witness_dir ? std::optional(folder) : std::nullopt, folder);
  put_field(bytes, said.out);
  put_field(bytes, said.violated ? "1" : "0");
  for (const auto& [file, contents] : said.files) {
    put_field(bytes, file);
    put_field(bytes, contents);
  }
  return bytes;
}

}  // namespace

void replay_with_rules(const std::string& path) {
  replayer = "elevator-variant " + names::shell_word(path);
}

// Makes the folder if need be, and makes sure a file can be written in it, before the
// exploration rather than after it.
void prepare_witness_dir(const std::string& dir) {
  if (::mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) {
    cli::fail("cannot make " + dir + ": " + cli::reason(errno));
  }
  const std::string probe = dir + "/.elevator-verify-probe";
  const int descriptor = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (descriptor < 0 && errno != EEXIST) {
    cli::fail("cannot write in " + dir + ": " + cli::reason(errno));
  }
  if (descriptor >= 0) {
    ::close(descriptor);
    ::unlink(probe.c_str());
  }
}

void file_writes::write(const std::string& path, const std::string& bytes) {
  const int error_number = cli::write_file_or_error(path, bytes);
  if (error_number == 0) return;
  cli::complain("cannot write " + path + ": " + cli::reason(error_number));
  all_written = false;
}

// The witnesses go to witness_dir when there is one; the violations' sessions then go
// there too, or else to violation_folder (the current folder when it is empty). What
// fails in the exploration is thrown, as explore throws it.
proof_said prove(const options& how, bool as_json, bool quiet,
                 const std::optional<std::string>& witness_dir,
                 const std::string& violation_folder) {
  const report result = explore(controller_package::controller, how);
  const endless_wait for_ever = endless_wait_session(controller_package::controller);
  if (how.progress != nullptr) (void)cli::write_all(2, "\r\033[K");

  // Each of the first violations with the input that drives the program into it, also
  // written to a file of its own for replaying, once the report is out.
  std::vector<std::pair<std::string, std::string>> files;
  std::string violations;
  // With a folder for the witnesses, the violations' sessions go there too.
  const std::string session_folder = witness_dir.value_or(violation_folder);
  for (const auto& v : result.violations) {
    if (files.size() == shown_violations) break;
    const std::string file_name = violation_file(files.size() + 1, session_folder);
    files.emplace_back(file_name, v.session + "e\nn\n");
    violations += "violation: " + names::printable(v.what);
    violations += "\n  in the cycle from: " + describe(state_of(v.state));
    violations.append("\n  replay: ")
        .append(replayer)
        .append(" < ")
        .append(names::shell_word(file_name))
        .append("\n");
  }
  if (witness_dir && result.wait_computed) {
    for (int bit = 0; bit < button_count; ++bit) {
      files.emplace_back(*witness_dir + "/" + file_name_of(bit),
                         result.buttons[static_cast<std::size_t>(bit)].witness);
    }
    files.emplace_back(*witness_dir + "/rest.session", result.rest_witness);
  }
  if (witness_dir && result.rules_computed) {
    for (std::size_t index = 0; index < result.rules.size(); ++index) {
      if (result.rules[index].states == 0) continue;
      files.emplace_back(*witness_dir + "/rule-" +
                             std::string(controller_package::rules()[index].name) + ".session",
                         result.rules[index].witness);
    }
  }

  std::string out;
  if (as_json) {
    out = json(result, session_folder);
  } else {
    if (!quiet && result.rest_computed) {
      out += "worst case to rest: " + std::to_string(result.worst_rest) +
             " cycles, from: " + describe(state_of(result.worst_rest_state)) + "\n  replay: " +
             (witness_dir ? replayer + " < " + names::shell_word(*witness_dir + "/rest.session")
                          : replay_line(result.rest_witness)) +
             "\n";
    }
    out += violations;
    if (!quiet && !for_ever.loop.empty()) {
      const std::string start = printf_command(for_ever.start);
      const std::string repeated = printf_command(for_ever.loop);
      out += "without the restriction on presses at the floor where the stopped cabin stands,\n" +
             waiting_button(for_ever.bit) + " waits for ever: after " + start + "\nthe loop " +
             repeated + " repeats without end; 100 times:\n  { " + start +
             "; for i in $(seq 100); do " + repeated + "; done; printf 'e\\nn\\n'; } | " +
             replayer + "\n";
    }
    out += summary(result) + "\n";
    if (!quiet && result.wait_computed) {
      out += "\n" + service_table(result);
      if (witness_dir) {
        out += "the worst waits replay with: " + replayer + " < " +
               names::shell_word(*witness_dir + "/BUTTON.session") + "\n";
      } else {
        out += "the sessions of the worst waits: elevator-verify --witness-dir=DIR\n";
      }
    }
    if (!quiet && result.rules_computed) {
      out += "\n" + rule_table(result);
      out += witness_dir ? "the shortest session of each rule replays with: " + replayer + " < " +
                               names::shell_word(*witness_dir + "/rule-NAME.session") + "\n"
                         : "the shortest session of each rule: elevator-verify --witness-dir=DIR\n";
    }
  }
  return {out, files, result.violation_count != 0};
}

// Proves each rules file, a block of output each (with as_json, a JSON object each, on a
// line), and says how many hold. Each file's sessions go to a folder of its own, named
// after it: under witness_dir, or in the current folder. The files are proven at once,
// in worker processes that share the jobs, and said in their order.
int prove_each(const std::vector<std::string>& paths, options how, bool as_json, bool quiet,
               const std::optional<std::string>& witness_dir) {
  std::set<std::string> taken;
  std::vector<std::string> folders;
  folders.reserve(paths.size());
  for (const std::string& path : paths) {
    folders.push_back((witness_dir ? *witness_dir + "/" : std::string{}) +
                      session_folder_of(path, taken));
  }
  // Each file in a worker of its own says no progress.
  if (std::min<std::size_t>(paths.size(), static_cast<std::size_t>(how.jobs)) > 1)
    how.progress = nullptr;
  const std::vector<std::string> proofs =
      files_at_once(paths.size(), how.jobs, how.every_state, [&](std::size_t index, int jobs) {
        options mine = how;
        mine.jobs = jobs;
        return proof_of_file(paths[index], mine, as_json, quiet, witness_dir, folders[index]);
      });
  file_writes writes;
  int holding = 0;
  int violated = 0;
  int unreadable = 0;
  memory_shortages unproven;
  for (std::size_t index = 0; index < paths.size(); ++index) {
    const std::string& path = paths[index];
    std::string proof;
    try {
      proof = work_or_failure(proofs[index]);
    } catch (const file_short_of_memory& short_of) {
      const std::string why = unproven.reason(short_of);
      cli::write_output(as_json ? "{\"rules_file\": " + json_text::string(path) +
                                      ", \"error\": " + json_text::string(why) + "}\n"
                                : std::string(index == 0 ? "" : "\n") +
                                      "rules: " + names::printable(path) + "\n" + why + "\n");
      continue;
    }
    std::string_view bytes = proof;
    const std::string_view error = take_field(bytes);
    std::string out;
    if (!error.empty()) {
      ++unreadable;
      out = as_json ? "{\"rules_file\": " + json_text::string(path) +
                          ", \"error\": " + json_text::string(std::string(error)) + "}\n"
                    : "rules: " + names::printable(path) + "\n" +
                          names::printable(std::string(error)) + "\n";
      cli::write_output(index == 0 || as_json ? out : "\n" + out);
      continue;
    }
    const std::string said = std::string(take_field(bytes));
    if (take_field(bytes) == "1") {
      ++violated;
    } else {
      ++holding;
    }
    out = as_json ? "{\"rules_file\": " + json_text::string(path) + ", "
                  : "rules: " + names::printable(path) + "\n";
    out += as_json ? said.substr(1) : said;
    cli::write_output(index == 0 || as_json ? out : "\n" + out);
    // The file's folder is made anew with its sessions, all of them in it.
    std::vector<std::pair<std::string, std::string>> sessions;
    const std::string in_folder = folders[index] + "/";
    while (!bytes.empty()) {
      const std::string file(take_field(bytes));
      const std::string contents(take_field(bytes));
      if (file.starts_with(in_folder)) {
        sessions.emplace_back(file.substr(in_folder.size()), contents);
      } else {
        writes.write(file, contents);
      }
    }
    if (witness_dir || !sessions.empty()) {
      const int error_number = cli::write_folder(folders[index], sessions);
      if (error_number != 0) {
        cli::complain("cannot write " + names::printable(folders[index]) + ": " +
                      cli::reason(error_number));
        writes.all_written = false;
      }
    }
  }
  if (!as_json) {
    cli::write_output("\n" + std::to_string(paths.size()) +
                      " rules files: " + std::to_string(holding) + " hold every check, " +
                      std::to_string(violated) + " do not, " + std::to_string(unreadable) +
                      " cannot be read" + unproven.counted() + "\n");
  }
  unproven.say(paths.size(), how.jobs);
  if (unreadable > 0 || unproven.files > 0 || !writes.all_written) return 2;
  return violated > 0 ? 1 : 0;
}

}  // namespace verify
