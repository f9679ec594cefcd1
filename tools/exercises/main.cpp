// elevator-exercises: the page's exercises as it carries them, each with the best figure
// its allowed change can reach, proven by trying every such change.

#include <malloc.h>
#include <sched.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <map>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "best_change.hpp"
#include "cli.hpp"
#include "json_text.hpp"
#include "names.hpp"
#include "requirements.hpp"
#include "rules_file.hpp"
#include "workers.hpp"

namespace {

constexpr std::string_view help =
    "Usage: elevator-exercises --output=FILE [OPTION]... EXERCISE...\n"
    "Write the exercises, requirements files (see elevator-requirements(5)) whose\n"
    "leading comment lines are a title and a task, as the JavaScript module the page\n"
    "imports. Of an exercise that allows one row changed from own.rules, the\n"
    "program's own rules, and bounds a button's wait, every change of one row by one\n"
    "edit is proven, and the least worst wait of those whose whole proof holds and\n"
    "that meet every other requirement is written beside it as its best possible\n"
    "figure, and said in a line on standard output.\n"
    "\n"
    "      --output=FILE       write the module to FILE, whole or not at all\n"
    "      --answers=DIR       also write the rules of each best figure found to\n"
    "                          DIR/ID.rules, the exercise's file name without .req,\n"
    "                          to be graded against it\n"
    "      --jobs=N            prove with N worker processes (default: the cores\n"
    "                          available)\n"
    "      --check=N           prove in full every Nth controller the search tells\n"
    "                          without its own proof, and fail (status 1) where one\n"
    "                          tells otherwise\n"
    "      --help              display this help and exit\n"
    "      --version           output version information and exit\n";

// 1 << 16 is 65,536 bytes, the "64 KiB" that main passes as words beside it when it reads an
// exercise, so a change here needs that text changed too.
constexpr std::size_t largest_exercise = 1 << 16;

// Counts the processors this process is allowed to run on, not those the machine has: a process
// bound to 2 of 8 cores gets 2. It falls back to 1 when the mask cannot be read, so the default
// for --jobs is at least one worker.
int cores_available() {
  cpu_set_t cores;
  CPU_ZERO(&cores);
  if (::sched_getaffinity(0, sizeof cores, &cores) != 0) return 1;
  return std::max(1, CPU_COUNT(&cores));
}

// The program's own rules are own.rules, as the page knows them; no other file is.
rules_file::table own_rules_only(const std::string& path) {
  // The path is compared as written, so "./own.rules" is refused as well. The built-in rows are
  // printed and read back, which gives the caller a table that owns its text like one read from a
  // file.
  if (path == "own.rules")
    return rules_file::read(path, rules_file::print(rule_table::program_rows));
  // main catches this type around the call that is given this function, and shows the message as
  // its own failure.
  throw rules_file::error{
      "an exercise names own.rules, the program's own rules, and no other file"};
}

// What the search found, and how: "wait up 0 <= 77: at best 53 cycles (CHANGE); 31579
// changes, 1158 controllers: 67 the same, 829 failing where they part, 262 proven".
std::string summary_of(const exercises::best_change& b) {
  // When nothing was found, best is still 0 and change is empty, so neither may be put in the
  // line.
  const std::string best = b.found
                               ? "at best " + std::to_string(b.best) + " cycles (" + b.change + ")"
                               : "no change meets the other requirements";
  // The counts add up: in the example above, 67 the same, 829 failing and 262 proven make the 1158
  // controllers. Those proven only as a check are counted apart, and are named only when there
  // were some.
  return b.requirement + ": " + best + "; " + std::to_string(b.changes) + " changes, " +
         std::to_string(b.controllers) + " controllers: " + std::to_string(b.same) + " the same, " +
         std::to_string(b.failing) + " failing where they part, " + std::to_string(b.proven) +
         " proven" +
         (b.checked == 0 ? ""
                         : "; " + std::to_string(b.checked) + " of the others proven as a check");
}

// Writes one key and its value into the object main has open, between the exercise's text and the
// end of that object. The value is null when nothing was searched, so a reader can tell that from
// a search in which no change met the other requirements, which gives an object with found false.
void write_best(json_text::writer& out, const exercises::best_change& b) {
  out.key("best");
  if (!b.searched) {
    out.null();
    return;
  }
  out.object()
      .member("requirement", b.requirement)
      .member("button", b.button)
      .member("unchanged", b.unchanged)
      .member("found", b.found);
  // Left out unless found, since the untouched 0 in best would read as a wait of zero cycles.
  if (b.found) out.member("figure", b.best).member("change", b.change);
  out.member("changes", static_cast<std::int64_t>(b.changes))
      .member("controllers", static_cast<std::int64_t>(b.controllers))
      .member("same", static_cast<std::int64_t>(b.same))
      .member("failing", static_cast<std::int64_t>(b.failing))
      .member("proven", static_cast<std::int64_t>(b.proven))
      .end_object();
}

}  // namespace

// Takes the options, checks the paths, then reads, searches and adds each exercise to one JSON
// list in the order given. The module is written once, after the last exercise, so a failure on
// the way leaves the output file as it was; answer files already written for earlier exercises
// stay.
int main(int argc, char** argv) {
  cli::start("elevator-exercises");
  (void)::mallopt(M_ARENA_MAX, 1);
  std::string output_path;
  std::string answers_dir;
  verify::options how;
  // Set before the options are read, so that --jobs replaces it.
  how.jobs = cores_available();
  // Zero means no check was asked for; --check=0 is refused below, so the option cannot give this
  // value.
  std::size_t check_every = 0;
  enum : int { output_option = 1, jobs_option, check_option, answers_option };
  const option options[] = {{"output", required_argument, nullptr, output_option},
                            {"answers", required_argument, nullptr, answers_option},
                            {"jobs", required_argument, nullptr, jobs_option},
                            {"check", required_argument, nullptr, check_option},
                            cli::help_entry,
                            cli::version_entry,
                            cli::end_entry};
  for (int chosen; (chosen = cli::next_option(argc, argv, options, help)) != -1;) {
    if (chosen == output_option) output_path = optarg;
    if (chosen == answers_option) answers_dir = optarg;
    if (chosen == check_option) {
      const std::string_view text = optarg;
      const auto [end, error] =
          std::from_chars(text.data(), text.data() + text.size(), check_every);
      // The number must take up the whole text: for "12x" the reading stops at the x, short of the
      // end, and the option is refused. A minus sign is an error too, since the type read is
      // unsigned.
      if (error != std::errc{} || end != text.data() + text.size() || check_every < 1)
        cli::usage_error("invalid --check '" + std::string(text) + "': expected a count");
    }
    if (chosen == jobs_option) {
      const std::string_view text = optarg;
      int jobs = 0;
      const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), jobs);
      // Here the type is signed, so "-1" does parse and it is the range test that refuses it.
      if (error != std::errc{} || end != text.data() + text.size() || jobs < 1 || jobs > 256)
        cli::usage_error("invalid number of jobs '" + std::string(text) + "': expected 1 to 256");
      how.jobs = jobs;
    }
  }
  if (output_path.empty()) cli::usage_error("missing --output=FILE");
  // Once the options are read, optind is the place of the first argument that is not one; equal to
  // argc, no exercise was named.
  if (optind == argc) cli::usage_error("missing the exercises");
  // The module is written over no exercise, and a link's id names one exercise only.
  std::map<std::string, std::string> path_of_id;
  // The paths are all checked before the first search, so that a mistake in the last argument is
  // told before time is spent proving the others.
  for (int at = optind; at < argc; ++at) {
    const std::string path = argv[at];
    if (cli::same_place(path, output_path))
      cli::usage_error("--output=" + names::printable(output_path) +
                       " would write over the exercise " + names::printable(path));
    // The id drops the folder and the last extension: a/wait.req and b/wait.req are both "wait",
    // and the second is refused.
    const std::string id = std::filesystem::path(path).stem().string();
    // emplace leaves an entry already there as it is, so on a clash taken still holds the earlier
    // path for the message.
    const auto [taken, fresh] = path_of_id.emplace(id, path);
    if (!fresh)
      cli::usage_error(names::printable(taken->second) + " and " + names::printable(path) +
                       " are both the exercise '" + names::printable(id) +
                       "': an exercise's file name is its id, and names one exercise");
  }
  try {
    json_text::writer out(json_text::layout::compact);
    out.list(true);
    for (int at = optind; at < argc; ++at) {
      const std::string path = argv[at];
      const std::string text = cli::read_file(path, largest_exercise, "64 KiB");
      const std::string name = std::filesystem::path(path).filename().string();
      std::vector<verify::requirement> requirements;
      // Only the reading of the requirements can fail this way; the failures of the search itself
      // go to the handlers at the end of main.
      try {
        requirements = verify::read_requirements(name, text, own_rules_only);
      } catch (const rules_file::error& e) {
        cli::fail(e.message);
      }
      const exercises::best_change best = exercises::search(requirements, how, check_every);
      // Said before the check's outcome is looked at, so the line appears even for an exercise
      // that then fails.
      if (best.searched) cli::write_output(name + ": " + summary_of(best) + "\n");
      // Status 1 is kept for a proof that contradicts the search, as the help says.
      if (!best.wrong.empty())
        cli::fail(name + ": the proof of '" + best.wrong + "' tells otherwise than the search", 1);
      // With no change found there are no rules to write, and a file of that name from an earlier
      // run is left alone.
      if (!answers_dir.empty() && best.found) {
        // The folder may be there from an earlier run or an earlier exercise, so EEXIST is no
        // failure. mkdir makes one level only: the parent of DIR must exist.
        if (::mkdir(answers_dir.c_str(), 0777) != 0 && errno != EEXIST)
          cli::fail("cannot make " + names::printable(answers_dir) + ": " + cli::reason(errno));
        cli::write_file(answers_dir + "/" + names::folder_name(name, ".req") + ".rules",
                        best.answer);
      }
      out.object().member("id", std::filesystem::path(path).stem().string()).member("text", text);
      write_best(out, best);
      out.end_object();
    }
    out.end_list();
    // JSON text is also a JavaScript expression, so the list can stand as it is after the equals
    // sign.
    const std::string module =
        "// The page's exercises, as web/exercises holds them, each with the best figure of\n"
        "// the change it allows, proven when the page was built (elevator-exercises).\n"
        "export const builtExercises = " +
        out.text() + ";\n";
    const int error_number = cli::write_file_or_error(output_path, module);
    if (error_number != 0)
      cli::fail("cannot write " + output_path + ": " + cli::reason(error_number));
  } catch (const std::bad_alloc&) {
    cli::out_of_memory();
  } catch (const verify::worker_failure&) {
    cli::fail("a worker process failed");
  } catch (const verify::exploration_failure& failure) {
    cli::fail("the exploration cannot go on: " + failure.what);
  }
  return 0;
}
