// elevator-trace: reads what the elevator program wrote on a run and prints a summary of
// the run, and with --svg draws it as a space-time diagram.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "cli.hpp"
#include "drawing.hpp"
#include "load_or_fail.hpp"
#include "reader.hpp"
#include "rules_file.hpp"
#include "summary.hpp"
#include "why.hpp"

namespace {

constexpr std::string_view help =
    "Usage: elevator-trace [OPTION]... [RUN]\n"
    "Summarise a run of the elevator program from what it wrote, and draw it.\n"
    "RUN is a file holding the program's standard output; without RUN, or when RUN\n"
    "is -, standard input is read.\n"
    "\n"
    "The summary gives the cycles, the floors travelled, the stops, the door openings,\n"
    "and the waits of the served requests by kind. A wait is counted in cycles from the\n"
    "cycle of the press to the cycle whose controller step cleared the button, both\n"
    "counted.\n"
    "\n"
    "      --svg=FILE         also draw the run as a space-time diagram in FILE; with\n"
    "                         FILE -, draw it on standard output instead of the summary\n"
    "      --cycles=FROM:TO   draw only cycles FROM to TO (either may be left out)\n"
    "      --requests         also list every served request with its wait, and the\n"
    "                         cycle from which the elevator rests\n"
    "      --why              also explain every controller step: a line per cycle,\n"
    "                         'cycle N: RULE: ', the conditions that held with the\n"
    "                         requests behind them, and for each row above the rule in\n"
    "                         its table the first condition that failed\n"
    "      --rules=FILE       read the run as one of the controller of the rules file\n"
    "                         FILE (see elevator-rules(5)), as elevator-variant FILE\n"
    "                         wrote it: --why explains by those rules and the summary\n"
    "                         counts them; without it, by the program's own rules\n"
    "      --help             display this help and exit\n"
    "      --version          output version information and exit\n"
    "\n"
    "Examples:\n"
    "  elevator < session.txt | elevator-trace\n"
    "  elevator-trace --svg=run.svg run.txt\n"
    "  elevator-trace --svg run.svg --cycles 1000:1200 run.txt\n"
    "  elevator-trace --svg - run.txt > run.svg\n"
    "  elevator < witnesses/up-0.session | elevator-trace --requests\n"
    "  elevator < session.txt | elevator-trace --why\n"
    "  elevator-variant mine.rules < session.txt | elevator-trace --rules=mine.rules --why\n"
    "\n"
    "Exit status: 0 when the run was read, 2 when it is not the output of a run, it\n"
    "cannot be read, a file cannot be written, or the options are wrong.\n";

// "FROM:TO", "FROM:" or ":TO", cycles counted from 1.
bool parse_window(std::string_view text, trace::reading& what) {
  // The first colon splits the text, so "1:2:3" leaves "2:3" as the right side, which is refused
  // because its digits end before the text does.
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return false;
  // An empty side succeeds without touching the value, so "1000:" changes only the start and
  // leaves the end as the reading had it. The whole side must be a number: "12x" stops early, a
  // number too large for 64 bits gives an error, and "0" or "-3" parses but falls to the test for
  // at least 1.
  const auto parse = [](std::string_view digits, std::int64_t& value) {
    if (digits.empty()) return true;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return error == std::errc{} && end == digits.data() + digits.size() && value >= 1;
  };
  // The bounds go straight into the reading, even when the right side or the order is then
  // refused; a false result must therefore end the program, not be passed over.
  return parse(text.substr(0, colon), what.from) && parse(text.substr(colon + 1), what.to) &&
         what.from <= what.to;
}

// An unnamed temporary file, in $TMPDIR or /tmp, that lines are added to and that is
// then copied to standard output; it goes when the tool ends.
class scratch {
 public:
  scratch() = default;
  // Two copies would hold one descriptor, and each would close it.
  scratch(const scratch&) = delete;
  scratch& operator=(const scratch&) = delete;
  ~scratch() {
    // Still negative when open() was never called, as without --requests or --why.
    if (descriptor_ >= 0) ::close(descriptor_);
  }

  // Must come before any add() or copy_to_output(). The name is removed as soon as the file
  // exists, so only the descriptor keeps it alive and the system frees its space when that closes,
  // even if the tool is killed.
  void open() {
    const char* const from_environment = std::getenv("TMPDIR");
    // A TMPDIR that is set but empty counts as unset.
    const std::string folder =
        from_environment != nullptr && *from_environment != '\0' ? from_environment : "/tmp";
    // mkostemp writes the name it chose over the six X's, so the path has to be a string that can
    // be changed.
    std::string path = folder + "/elevator-trace-XXXXXX";
    descriptor_ = ::mkostemp(path.data(), O_CLOEXEC);
    if (descriptor_ < 0)
      cli::fail("cannot make a temporary file in " + folder + ": " + cli::reason(errno));
    ::unlink(path.c_str());
    // Only the folder is kept, for error messages: the file itself has no name by now.
    path_ = folder;
  }

  // Lines are gathered in memory and written a block at a time, not one system call a line.
  // Nothing is added between them, so each must bring its own line feed.
  void add(std::string_view line) {
    pending_ += line;
    if (pending_.size() >= block) flush();
  }

  // Writes out what is still pending, or the last lines would be missing, then goes back to the
  // start, since writing left the file offset at the end, where a read would find nothing.
  void copy_to_output() {
    flush();
    if (::lseek(descriptor_, 0, SEEK_SET) != 0) fail(errno);
    std::string block_read(block, '\0');
    for (;;) {
      const ssize_t got = ::read(descriptor_, block_read.data(), block_read.size());
      // A read interrupted by a signal has taken nothing and is simply tried again.
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) fail(errno);
      if (got == 0) break;
      cli::write_output(std::string_view(block_read.data(), static_cast<std::size_t>(got)));
    }
  }

 private:
  // 65536 bytes: both the pending size that triggers a write and the size of each read when
  // copying back.
  static constexpr std::size_t block = std::size_t{1} << 16U;

  void flush() {
    // Gives 0 on success, otherwise the error number; the pending text is dropped only after
    // success.
    const int error_number = cli::write_all(descriptor_, pending_);
    if (error_number != 0) fail(error_number);
    pending_.clear();
  }
  [[noreturn]] void fail(int error_number) const {
    cli::fail("cannot write a temporary file in " + path_ + ": " + cli::reason(error_number));
  }

  int descriptor_ = -1;
  std::string path_;
  std::string pending_;
};

}  // namespace

int main(int argc, char** argv) {
  cli::start("elevator-trace");
  std::optional<std::string> svg_path;
  std::optional<std::string> window;
  trace::reading what;
  // The values that next_option hands back for the options below; -1 is kept for the end of the
  // options.
  enum : int { svg_option = 1, cycles_option, requests_option, why_option, rules_option };
  std::optional<std::string> rules_path;
  const option options[] = {{"svg", required_argument, nullptr, svg_option},
                            {"requests", no_argument, nullptr, requests_option},
                            {"cycles", required_argument, nullptr, cycles_option},
                            {"why", no_argument, nullptr, why_option},
                            {"rules", required_argument, nullptr, rules_option},
                            cli::help_entry,
                            cli::version_entry,
                            cli::end_entry};
  for (int result = 0; (result = cli::next_option(argc, argv, options, help)) != -1;) {
    switch (result) {
      case svg_option: svg_path = optarg; break;
      case requests_option: what.keep_requests = true; break;
      case why_option: what.keep_steps = true; break;
      case rules_option: rules_path = optarg; break;
      case cycles_option:
        // Kept as typed, to be quoted if the run turns out to have no cycle in the window.
        window = optarg;
        if (!parse_window(optarg, what)) {
          cli::usage_error("invalid window '" + std::string(optarg) +
                           "' for --cycles: expected FROM:TO, cycles from 1, FROM not after TO");
        }
        break;
      default: break;
    }
  }
  // After the options, optind is the index of the first operand; one is allowed, the RUN.
  if (argc - optind > 1) cli::usage_error("extra operand '" + std::string(argv[optind + 1]) + "'");
  if (window && !svg_path) cli::usage_error("--cycles chooses what --svg draws; give --svg too");
  const bool drawing_to_output = svg_path && *svg_path == "-";
  // The drawing replaces the summary on standard output, and lists mixed into it would spoil the
  // SVG.
  if (drawing_to_output && (what.keep_requests || what.keep_steps)) {
    cli::usage_error(std::string("--svg - draws on standard output, where ") +
                     (what.keep_requests ? "--requests" : "--why") + " would go too");
  }
  // The count is tested first because argv[argc] is a null pointer, from which no string_view may
  // be made.
  const bool from_standard_input = optind == argc || std::string_view(argv[optind]) == "-";
  const std::string input_name = from_standard_input ? "standard input" : argv[optind];
  // Cycles are kept for drawing only on request, and svg() requires them.
  what.keep_drawing = svg_path.has_value();
  if (svg_path && !drawing_to_output) {
    for (const auto& [option, read] :
         {std::pair{"the run", from_standard_input ? std::optional<std::string>{} : input_name},
          std::pair{"--rules", rules_path}}) {
      // Checked before anything is read or written, since writing the drawing would destroy that
      // input. Standard input and an absent --rules are empty here and pass.
      if (read && cli::same_place(*svg_path, *read))
        cli::usage_error("--svg names the file that " + std::string(option) +
                         " is read from: " + *svg_path);
    }
  }
  // The rules read must outlive the run read by them.
  rules_file::table rules_read;
  if (rules_path) {
    rules_read = rules_file::load_or_fail(*rules_path);
    what.rules = rules_read.rows;
    what.flags = rules_read.flags;
  }

  int descriptor = 0;
  if (!from_standard_input) {
    descriptor = ::open(input_name.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) cli::fail("cannot read " + input_name + ": " + cli::reason(errno));
  }
  // The lines of --requests and --why are written as the run is read, to files of their
  // own, and follow the summary when the run has been read: only they grow with the run.
  scratch served_lines;
  scratch why_lines;
  std::size_t served = 0;
  if (what.keep_requests) {
    served_lines.open();
    // Called while read_run is reading, with references to the locals here, so these must stay in
    // place until it returns.
    what.each_cleared = [&](const trace::request& q) {
      served_lines.add(trace::served_line(q));
      ++served;
    };
  }
  if (what.keep_steps) {
    why_lines.open();
    // With this set, the reader hands each step over instead of storing it in the run, so memory
    // does not grow with the steps.
    what.each_step = [&](const trace::step& step) {
      why_lines.add(trace::why_line(step, what.rules, what.flags));
    };
  }
  // Drawing and printing are inside too, so running out of memory while the SVG is built is also
  // reported below.
  try {
    const trace::run r = trace::read_run(descriptor, what);
    // With --cycles 50:60 and a run of 40 cycles, nothing was kept to draw, which is an error.
    // Without a window, a run of no cycles is still drawn.
    if (window && r.drawing.cycles.empty()) {
      cli::fail("the run has " + std::to_string(r.cycles) + (r.cycles == 1 ? " cycle" : " cycles") +
                ": no cycle of " + *window + " is in it; nothing is drawn");
    }
    if (drawing_to_output) {
      cli::write_output(trace::svg(r));
      return 0;
    }
    if (svg_path) cli::write_file(*svg_path, trace::svg(r));
    cli::write_output(trace::summary(r));
    // The lines were gathered during reading, but print only now, between their heading and an
    // ending that is given their count. A run rejected midway therefore prints none of them.
    if (what.keep_requests) {
      cli::write_output(std::string(trace::requests_head) + ":");
      served_lines.copy_to_output();
      cli::write_output(trace::requests_end(r, served));
    }
    if (what.keep_steps) why_lines.copy_to_output();
  } catch (const trace::rejection& reason) {
    cli::fail("line " + std::to_string(reason.line) +
              ": not the output of an elevator run: " + reason.what);
  } catch (const trace::other_rules& found) {
    // The output reads as a run, but a step differs from what the rules in use would fire. The
    // hint about --rules is added only when none was given.
    cli::fail("line " + std::to_string(found.line) + ": not a run of " +
              (rules_path ? *rules_path : std::string("the program's rules")) + ": " +
              trace::said(found) +
              (rules_path ? "" : "; a run of other rules is read with --rules FILE"));
  } catch (const trace::read_failure& failure) {
    cli::fail("cannot read " + input_name + ": " + cli::reason(failure.error_number));
  } catch (const std::bad_alloc&) {
    cli::fail(svg_path ? "out of memory keeping the cycles to draw; draw a window of them with "
                         "--cycles FROM:TO"
                       : "out of memory");
  }
  return 0;
}
