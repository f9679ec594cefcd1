// elevator-verify: explores every reachable state of the elevator with the program's own
// code and checks its safety and service properties.

#include <fcntl.h>
#include <malloc.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli.hpp"
#include "control/controller_package.hpp"
#include "control/rule_table.hpp"
#include "explorer.hpp"
#include "files_at_once.hpp"
#include "grading.hpp"
#include "json_text.hpp"
#include "load_or_fail.hpp"
#include "report.hpp"
#include "rules_file.hpp"
#include "sessions.hpp"
#include "workers.hpp"

namespace {

constexpr std::string_view help =
    "Usage: elevator-verify [OPTION]...\n"
    "  or:  elevator-verify --require=FILE [OPTION]... [RULES_FILE]...\n"
    "Explore every state the elevator can reach, running the program's own elevator,\n"
    "controller and cabin code, and check on each of them the invariants, the run-time\n"
    "checks, one event per step, the way to rest, and that every request is served.\n"
    "Prints the worst case to rest, each of the first five violations with a session\n"
    "that drives the program into it (also written to violation-N.session in the\n"
    "current folder, or in the folder of --witness-dir), the\n"
    "summary line, and a table of the service of each button: the longest it stays\n"
    "pressed when nothing more is pressed, and its worst wait whatever is pressed\n"
    "meanwhile, as long as nobody presses a button of the floor where the stopped\n"
    "cabin stands. A wait is counted from the cycle of the press to the cycle that\n"
    "cleared it, both counted. Then a table of the controller's rules: the states in\n"
    "which each fires and its shortest session, or that it never fires. A state in\n"
    "which no rule holds is a violation.\n"
    "\n"
    "      --rules=FILE        explore the controller of the rules file FILE in place\n"
    "                          of the program's own (see elevator-rules(5)); the\n"
    "                          sessions then replay with elevator-variant FILE;\n"
    "                          given many times, each file is proven in turn, a\n"
    "                          block of output (or a JSON line) each, then a count\n"
    "                          line, each file's sessions in a folder named after\n"
    "                          it (under --witness-dir, when given)\n"
    "      --print-rules       write the rules explored as a rules file and exit\n"
    "      --require=FILE      judge the requirements of FILE (see\n"
    "                          elevator-requirements(5)) on the proof of each --rules\n"
    "                          FILE, which may be given many times, and of each rules\n"
    "                          file given as an operand: a line per file\n"
    "                          and requirement, held or failed with its figure; with\n"
    "                          --witness-dir the sessions of the failures go to\n"
    "                          DIR/NAME/requirement-N.session, NAME the rules file's\n"
    "                          name without .rules\n"
    "      --json              print one JSON object instead of the text\n"
    "      --witness-dir=DIR   write a session per button that shows its worst wait\n"
    "                          (DIR/floor-0.session ... DIR/down-6.session), one\n"
    "                          that shows the worst case to rest (DIR/rest.session),\n"
    "                          and the shortest session of each rule\n"
    "                          (DIR/rule-NAME.session)\n"
    "      --jobs=N            explore with N worker processes (default: the cores\n"
    "                          available); the results are the same for every N\n"
    "      --engine=ENGINE     how the cycles are taken: 'regions' (the default) runs\n"
    "                          the program's code on one state of each set of states\n"
    "                          that its terms cannot tell apart and takes that cycle\n"
    "                          for them all; 'explicit' runs it on every state\n"
    "                          reached; the results are the same\n"
    "      --quiet             print the violations and the summary line only, and no\n"
    "                          progress\n"
    "      --help              display this help and exit\n"
    "      --version           output version information and exit\n"
    "\n"
    "While it runs, progress is shown on standard error when that is a terminal.\n"
    "\n"
    "Examples:\n"
    "  elevator-verify\n"
    "  elevator-verify --quiet && echo proven\n"
    "  elevator-verify --json --jobs=2\n"
    "  elevator-verify --witness-dir=witnesses && elevator < witnesses/up-0.session\n"
    "  elevator-verify --print-rules > mine.rules\n"
    "  elevator-verify --rules=mine.rules\n"
    "  elevator-verify --quiet --rules=a.rules --rules=b.rules\n"
    "  elevator-verify --require=exercise.req --witness-dir=graded class/*.rules\n"
    "\n"
    "Exit status: 0 when all checks hold, 1 when a violation was found, 2 when the\n"
    "options are wrong, memory runs out or the results cannot be written. With\n"
    "--require: 0 when every requirement of every file holds, 1 when one does not, 2\n"
    "when a file cannot be read.\n";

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

// A word as the shell reads it back.
std::string shell_word(const std::string& word) {
  const bool plain = !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '.' || c == '/' ||
           c == '-' || c == '+' || c == ',' || c == ':' || c == '=';
  });
  if (plain) return word;
  std::string quoted = "'";
  for (const char c : word)
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// A session as a command line that replays it.
std::string replay_line(const std::string& session) {
  return printf_command(session) + " | " + replayer;
}

// Progress on a terminal: the phase, the states so far and the rate, on one line that
// is written over.
auto started = std::chrono::steady_clock::now();
void show_progress(const char* phase, std::uint64_t states_done) {
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::array<char, 160> line{};
  std::snprintf(line.data(), line.size(), "\r%s: %llu states, %.1f s\033[K", phase,
                static_cast<unsigned long long>(states_done), seconds);
  (void)cli::write_all(2, line.data());
}

int cores_available() {
  cpu_set_t cores;
  CPU_ZERO(&cores);
  if (::sched_getaffinity(0, sizeof cores, &cores) != 0) return 1;
  return std::max(1, CPU_COUNT(&cores));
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

// The files written after the report: a file that cannot be written gets a line of its
// own, and the others are still written.
struct file_writes {
  bool all_written = true;
  void write(const std::string& path, const std::string& bytes) {
    const int error_number = cli::write_file_or_error(path, bytes);
    if (error_number == 0) return;
    cli::complain("cannot write " + path + ": " + cli::reason(error_number));
    all_written = false;
  }
};

[[noreturn]] void out_of_memory(const verify::options& how) {
  const int jobs = how.jobs;
  const verify::memory_figures needed = verify::memory_needed(jobs, how.every_state);
  cli::fail("out of memory (with --jobs=" + std::to_string(jobs) + " it needs at most " +
            std::to_string(needed.touched >> 20U) + " MiB of memory and " +
            std::to_string(needed.mapped >> 20U) + " MiB of address space)");
}

// Runs what explores; a lack of memory, a worker that failed or an exploration that
// cannot go on ends the tool with its own message.
template <typename Exploring>
auto exploring_or_failing(const verify::options& how, Exploring exploring)
    -> decltype(exploring()) {
  try {
    return exploring();
  } catch (const std::bad_alloc&) {
    out_of_memory(how);
  } catch (const verify::worker_failure&) {
    cli::fail("a worker process failed");
  } catch (const verify::exploration_failure& failure) {
    cli::fail("the exploration cannot go on: " + failure.what);
  }
}

// "floor button 3", as the loop that waits for ever names it.
std::string waiting_button(int bit) {
  const verify::button b = verify::button_of(bit);
  return std::string(texts::of(b.kind).name) + " button " + std::to_string(b.floor);
}

std::string file_name_of(int bit) {
  std::string name = verify::button_name(bit);
  for (char& c : name)
    c = c == ' ' ? '-' : c;
  return name + ".session";
}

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
proof_said prove(const verify::options& how, bool as_json, bool quiet,
                 const std::optional<std::string>& witness_dir,
                 const std::string& violation_folder) {
  const verify::report result = verify::explore(controller_package::controller, how);
  const verify::endless_wait endless = verify::endless_wait_session(controller_package::controller);
  if (how.progress != nullptr) (void)cli::write_all(2, "\r\033[K");

  // Each of the first violations with the input that drives the program into it, also
  // written to a file of its own for replaying, once the report is out.
  std::vector<std::pair<std::string, std::string>> files;
  std::string violations;
  // With a folder for the witnesses, the violations' sessions go there too.
  const std::string session_folder = witness_dir.value_or(violation_folder);
  for (const auto& v : result.violations) {
    if (files.size() == verify::shown_violations) break;
    const std::string file_name = verify::violation_file(files.size() + 1, session_folder);
    files.emplace_back(file_name, v.session + "e\nn\n");
    violations += "violation: " + v.what;
    violations += "\n  in the cycle from: " + verify::describe(verify::state_of(v.state));
    violations.append("\n  replay: ").append(replayer).append(" < ").append(file_name).append("\n");
  }
  if (witness_dir && result.wait_computed) {
    for (int bit = 0; bit < verify::button_count; ++bit) {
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
    out = verify::json(result, session_folder);
  } else {
    if (!quiet && result.rest_computed) {
      out += "worst case to rest: " + std::to_string(result.worst_rest) +
             " cycles, from: " + verify::describe(verify::state_of(result.worst_rest_state)) +
             "\n  replay: " +
             (witness_dir ? replayer + " < " + *witness_dir + "/rest.session"
                          : replay_line(result.rest_witness)) +
             "\n";
    }
    out += violations;
    if (!quiet && !endless.loop.empty()) {
      const std::string start = printf_command(endless.start);
      const std::string repeated = printf_command(endless.loop);
      out += "without the restriction on presses at the floor where the stopped cabin stands,\n" +
             waiting_button(endless.bit) + " waits for ever: after " + start + "\nthe loop " +
             repeated + " repeats without end; 100 times:\n  { " + start +
             "; for i in $(seq 100); do " + repeated + "; done; printf 'e\\nn\\n'; } | " +
             replayer + "\n";
    }
    out += verify::summary(result) + "\n";
    if (!quiet && result.wait_computed) {
      out += "\n" + verify::service_table(result);
      if (witness_dir) {
        out +=
            "the worst waits replay with: " + replayer + " < " + *witness_dir + "/BUTTON.session\n";
      } else {
        out += "the sessions of the worst waits: elevator-verify --witness-dir=DIR\n";
      }
    }
    if (!quiet && result.rules_computed) {
      out += "\n" + verify::rule_table(result);
      out += witness_dir ? "the shortest session of each rule replays with: " + replayer + " < " +
                               *witness_dir + "/rule-NAME.session\n"
                         : "the shortest session of each rule: elevator-verify --witness-dir=DIR\n";
    }
  }
  return {out, files, result.violation_count != 0};
}

// A rules file proven, as bytes a worker hands back: why it cannot be read, or an empty
// field, standard output, whether a violation was found and each session file's name and
// bytes.
std::string proof_of_file(const std::string& path, verify::options how, bool as_json, bool quiet,
                          const std::optional<std::string>& witness_dir,
                          const std::string& folder) {
  std::string bytes;
  rules_file::table rules_read;
  try {
    rules_read = rules_file::load(path);
  } catch (const rules_file::error& failure) {
    verify::put_field(bytes, failure.message);
    return bytes;
  }
  verify::put_field(bytes, "");
  controller_package::follow(rules_read.rows, path, rules_read.flags);
  replayer = "elevator-variant " + shell_word(path);
  const proof_said said =
      prove(how, as_json, quiet, witness_dir ? std::optional(folder) : std::nullopt, folder);
  verify::put_field(bytes, said.out);
  verify::put_field(bytes, said.violated ? "1" : "0");
  for (const auto& [file, contents] : said.files) {
    verify::put_field(bytes, file);
    verify::put_field(bytes, contents);
  }
  return bytes;
}

// Proves each rules file, a block of output each (with as_json, a JSON object each, on a
// line), and says how many hold. Each file's sessions go to a folder of its own, named
// after it: under witness_dir, or in the current folder. The files are proven at once,
// in worker processes that share the jobs, and said in their order.
int prove_each(const std::vector<std::string>& paths, verify::options how, bool as_json, bool quiet,
               const std::optional<std::string>& witness_dir) {
  std::set<std::string> taken;
  std::vector<std::string> folders;
  folders.reserve(paths.size());
  for (const std::string& path : paths) {
    folders.push_back((witness_dir ? *witness_dir + "/" : std::string{}) +
                      verify::session_folder_of(path, taken));
  }
  // Each file in a worker of its own says no progress.
  if (std::min<std::size_t>(paths.size(), static_cast<std::size_t>(how.jobs)) > 1)
    how.progress = nullptr;
  const std::vector<std::string> proofs =
      verify::files_at_once(paths.size(), how.jobs, [&](std::size_t index, int jobs) {
        verify::options mine = how;
        mine.jobs = jobs;
        return proof_of_file(paths[index], mine, as_json, quiet, witness_dir, folders[index]);
      });
  file_writes writes;
  int holding = 0;
  int violated = 0;
  int unreadable = 0;
  for (std::size_t index = 0; index < paths.size(); ++index) {
    const std::string& path = paths[index];
    const std::string proof = verify::work_or_failure(proofs[index]);
    std::string_view bytes = proof;
    const std::string_view error = verify::take_field(bytes);
    std::string out;
    if (!error.empty()) {
      ++unreadable;
      out = as_json ? "{\"rules\": " + json_text::string(path) +
                          ", \"error\": " + json_text::string(std::string(error)) + "}\n"
                    : "rules: " + path + "\n" + std::string(error) + "\n";
      cli::write_output(index == 0 || as_json ? out : "\n" + out);
      continue;
    }
    const std::string said = std::string(verify::take_field(bytes));
    if (verify::take_field(bytes) == "1") {
      ++violated;
    } else {
      ++holding;
    }
    if (witness_dir || !bytes.empty()) prepare_witness_dir(folders[index]);
    out = as_json ? "{\"rules\": " + json_text::string(path) + ", " : "rules: " + path + "\n";
    out += as_json ? said.substr(1) : said;
    cli::write_output(index == 0 || as_json ? out : "\n" + out);
    while (!bytes.empty()) {
      const std::string file(verify::take_field(bytes));
      writes.write(file, std::string(verify::take_field(bytes)));
    }
  }
  if (!as_json) {
    cli::write_output("\n" + std::to_string(paths.size()) + " rules files: " +
                      std::to_string(holding) + " hold every check, " + std::to_string(violated) +
                      " do not, " + std::to_string(unreadable) + " cannot be read\n");
  }
  if (unreadable > 0 || !writes.all_written) return 2;
  return violated > 0 ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  cli::start("elevator-verify");
  // The threads allocate little; one arena keeps the address space each of them maps to
  // its stack, so that a limit on it is met as the figure below says.
  (void)::mallopt(M_ARENA_MAX, 1);
  bool quiet = false;
  bool as_json = false;
  std::optional<std::string> witness_dir;
  std::optional<std::string> rules_path;
  std::vector<std::string> all_rules_paths;
  std::optional<std::string> requirements_path;
  bool print_rules = false;
  verify::options how;
  how.jobs = cores_available();
  enum : int {
    quiet_option = 1,
    json_option,
    witness_option,
    jobs_option,
    rules_option,
    print_rules_option,
    require_option,
    engine_option,
  };
  const option options[] = {{"quiet", no_argument, nullptr, quiet_option},
                            {"json", no_argument, nullptr, json_option},
                            {"witness-dir", required_argument, nullptr, witness_option},
                            {"jobs", required_argument, nullptr, jobs_option},
                            {"rules", required_argument, nullptr, rules_option},
                            {"print-rules", no_argument, nullptr, print_rules_option},
                            {"require", required_argument, nullptr, require_option},
                            {"engine", required_argument, nullptr, engine_option},
                            cli::help_entry,
                            cli::version_entry,
                            cli::end_entry};
  for (int result = 0; (result = cli::next_option(argc, argv, options, help)) != -1;) {
    switch (result) {
      case quiet_option: quiet = true; break;
      case json_option: as_json = true; break;
      case witness_option: witness_dir = optarg; break;
      case rules_option:
        rules_path = optarg;
        all_rules_paths.emplace_back(optarg);
        break;
      case require_option: requirements_path = optarg; break;
      case print_rules_option: print_rules = true; break;
      case engine_option: {
        const std::string_view engine = optarg;
        if (engine != "regions" && engine != "explicit") {
          cli::usage_error("invalid engine '" + std::string(engine) +
                           "': expected regions or explicit");
        }
        how.every_state = engine == "explicit";
        break;
      }
      case jobs_option: {
        const std::string_view text = optarg;
        int jobs = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), jobs);
        if (error != std::errc{} || end != text.data() + text.size() || jobs < 1 || jobs > 256) {
          cli::usage_error("invalid number of jobs '" + std::string(text) + "': expected 1 to 256");
        }
        how.jobs = jobs;
        break;
      }
      default: break;
    }
  }
  // With --require, the operands are rules files as well: "--require=R class/*.rules".
  if (requirements_path) {
    for (int at = optind; at < argc; ++at)
      all_rules_paths.emplace_back(argv[at]);
    optind = argc;
  }
  if (optind < argc) cli::usage_error("extra operand '" + std::string(argv[optind]) + "'");
  if (requirements_path) {
    if (all_rules_paths.empty()) cli::usage_error("--require needs --rules or a rules file");
    if (print_rules) cli::usage_error("--print-rules and --require: one or the other");
    if (witness_dir) prepare_witness_dir(*witness_dir);
    return exploring_or_failing(how, [&] {
      return verify::grade(all_rules_paths, *requirements_path, how, as_json, witness_dir);
    });
  }
  if (all_rules_paths.size() > 1) {
    if (print_rules) cli::usage_error("--print-rules takes one --rules at most");
    if (witness_dir) prepare_witness_dir(*witness_dir);
    if (!quiet && !as_json && ::isatty(2) == 1) how.progress = show_progress;
    return exploring_or_failing(
        how, [&] { return prove_each(all_rules_paths, how, as_json, quiet, witness_dir); });
  }
  // The rules read must outlive the exploration and its report.
  rules_file::table rules_read;
  if (rules_path) {
    rules_read = rules_file::load_or_fail(*rules_path);
    controller_package::follow(rules_read.rows, *rules_path, rules_read.flags);
    replayer = "elevator-variant " + shell_word(*rules_path);
  }
  if (print_rules) {
    cli::write_output(
        rules_file::print(controller_package::rules(), controller_package::flag_names()));
    return 0;
  }
  if (witness_dir) prepare_witness_dir(*witness_dir);
  if (!quiet && !as_json && ::isatty(2) == 1) how.progress = show_progress;

  const proof_said said =
      exploring_or_failing(how, [&] { return prove(how, as_json, quiet, witness_dir, ""); });
  cli::write_output(said.out);
  file_writes writes;
  for (const auto& [path, bytes] : said.files)
    writes.write(path, bytes);
  if (said.violated) return 1;
  return writes.all_written ? 0 : 2;
}
