// The trace tool through its real binary: what it says, and its status, for each way it
// is used or fails.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "process.hpp"
#include "reports.hpp"

namespace {

namespace fs = std::filesystem;

// The tool through its real binary: what it says, and its status, for each way it is used
// or fails.
TEST(TraceTest, TheToolSaysWhatWentWrongAndNeverEndsWith0AfterAFailure) {
  // The input and the expected text come from the same golden session, so the successful cases
  // compare the binary with the stored summary and not with a second computation. The window cases
  // also lean on this run: 3:9 has to overlap it, and it has to stay shorter than 500 cycles for
  // 500:600 to miss it.
  const std::string run_text = process::read_file(SESSIONS_DIR "/round_trip.out");
  const std::string summary = process::read_file(TRACE_DIR "/round_trip.summary");
  // Passed as the RUN operand in one case, where opening a directory has to end in "Is a
  // directory".
  const std::string folder = fs::temp_directory_path().string();
  const std::string own = process::own_folder();
  // Both names share the stem trace_tool_run, which the search for leftovers further down depends
  // on.
  const std::string run_file = own + "trace_tool_run.txt";
  const std::string svg_file = own + "trace_tool_run.svg";
  { std::ofstream(run_file, std::ios::binary) << run_text; }
  // Ends the messages about a wrong command line. Failures that show only once a run is read or
  // output is written, such as a missing file or a window past the last cycle, are expected
  // without it.
  const std::string try_help = "Try 'elevator-trace --help' for more information.\n";
  const std::string head =
      reports::initial.substr(0, reports::initial.find("Enabled")) + "Enabled floor buttons -> ";
  // The longest quotation expected of a bad line: its first 80 characters, then three dots. The
  // inputs of 50000 and of 5000000 characters both shrink to this, though the larger is refused
  // for its length and the smaller for its button field.
  const std::string x80 = std::string(80, 'x') + "...";
  // What the summary's first line holds after its first 8 characters, up to but without the line
  // end. The second argument of substr is a length, hence the subtraction: with the line end at
  // index 10, it takes the 2 characters at 8 and 9.
  const std::string cycles_of_run = summary.substr(8, summary.find('\n') - 8);
  using process::input_kind;
  using process::output_kind;
  // One call of the tool and what must come of it. Errors are compared whole, so an empty string
  // there demands silence, while output is only a beginning.
  struct tool_case {
    const char* name;
    std::vector<std::string> arguments;
    std::string input;
    // Left empty, it takes the defaults of run_options; the cases about unusual input, a full or
    // closed output and the size limit set one field each.
    process::run_options options;
    std::string output;  // what standard output must begin with
    std::string errors;
    int status;
  };
  // The order matters, since the cases share their files. The two early --svg cases leave a
  // complete drawing in svg_file, which the size limit case at the end must not damage, and the
  // case that names run_file as its own drawing must leave the run intact for those after it. In
  // the case of control bytes, the zero byte is added as a std::string because a literal would end
  // there, and the backslash is expected as \x5C so that it can't be mistaken for the start of an
  // escape.
  const tool_case cases[] = {
      {"standard input", {}, run_text, {}, summary, "", 0},
      {"- for standard input", {"-"}, run_text, {.input = input_kind::pipe}, summary, "", 0},
      {"a file after --", {"--", run_file}, "", {}, summary, "", 0},
      {"--svg=FILE", {"--svg=" + svg_file, run_file}, "", {}, summary, "", 0},
      {"--svg FILE --cycles",
       {"--svg", svg_file, "--cycles", "3:9", run_file},
       "",
       {},
       summary,
       "",
       0},
      {"--help", {"--help"}, "", {}, "Usage: elevator-trace [OPTION]... [RUN]\n", "", 0},
      {"--version", {"--version"}, "", {}, "elevator-trace (elevator) ", "", 0},
      {"an unknown option",
       {"--bogus"},
       "",
       {},
       "",
       "elevator-trace: unrecognized option '--bogus'\n" + try_help,
       2},
      {"an unknown short option",
       {"-x"},
       "",
       {},
       "",
       "elevator-trace: invalid option -- 'x'\n" + try_help,
       2},
      {"a missing value",
       {"--svg"},
       "",
       {},
       "",
       "elevator-trace: option '--svg' requires an argument\n" + try_help,
       2},
      {"a value where none is taken",
       {"--help=yes"},
       "",
       {},
       "",
       "elevator-trace: option '--help' doesn't allow an argument\n" + try_help,
       2},
      {"a bad window",
       {"--svg", svg_file, "--cycles", "9:3"},
       "",
       {},
       "",
       "elevator-trace: invalid window '9:3' for --cycles: expected FROM:TO, cycles from 1, FROM "
       "not after TO\n" +
           try_help,
       2},
      {"a window without a drawing",
       {"--cycles", "1:2"},
       "",
       {},
       "",
       "elevator-trace: --cycles chooses what --svg draws; give --svg too\n" + try_help,
       2},
      {"two runs",
       {run_file, "second.txt"},
       "",
       {},
       "",
       "elevator-trace: extra operand 'second.txt'\n" + try_help,
       2},
      {"a window from cycle 0",
       {"--svg", svg_file, "--cycles", "0:5"},
       "",
       {},
       "",
       "elevator-trace: invalid window '0:5' for --cycles: expected FROM:TO, cycles from 1, FROM "
       "not after TO\n" +
           try_help,
       2},
      {"a window beyond the run",
       {"--svg", svg_file, "--cycles", "500:600", run_file},
       "",
       {},
       "",
       "elevator-trace: the run has " + cycles_of_run +
           " cycles: no cycle of 500:600 is in it; nothing is drawn\n",
       2},
      {"a drawing over the run it draws",
       {"--svg", run_file, run_file},
       "",
       {},
       "",
       "elevator-trace: --svg names the file that the run is read from: " + run_file + "\n" +
           try_help,
       2},
      {"--svg - draws on standard output",
       {"--svg", "-", run_file},
       "",
       {},
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg ",
       "",
       0},
      {"--why with --requests", {"--why", "--requests", run_file}, "", {}, summary, "", 0},
      {"--svg - with --why",
       {"--svg", "-", "--why", run_file},
       "",
       {},
       "",
       "elevator-trace: --svg - draws on standard output, where --why would go too\n" + try_help,
       2},
      {"--svg - with --requests",
       {"--svg", "-", "--requests", run_file},
       "",
       {},
       "",
       "elevator-trace: --svg - draws on standard output, where --requests would go too\n" +
           try_help,
       2},
      {"control bytes in a quoted line are shown escaped",
       {},
       head + "\x1b[2J\a" + std::string(1, '\0') + "\\\n",
       {},
       "",
       "elevator-trace: line 3: not the output of an elevator run: a malformed button field in "
       "\"\\x1B[2J\\x07\\x00\\x5C\"\n",
       2},
      {"not a run",
       {},
       "hello\n",
       {},
       "",
       "elevator-trace: line 1: not the output of an elevator run: expected a status report\n",
       2},
      {"a long bad line is quoted in part",
       {},
       head + std::string(50000, 'x') + "\n",
       {},
       "",
       "elevator-trace: line 3: not the output of an elevator run: a malformed button field in "
       "\"" +
           x80 + "\"\n",
       2},
      {"a huge line is quoted in part",
       {},
       head + std::string(5000000, 'x') + "\n",
       {},
       "",
       "elevator-trace: line 3: not the output of an elevator run: a line longer than any the "
       "program writes: \"" +
           x80 + "\"\n",
       2},
      {"a file that is not there",
       {"/nonexistent/run.txt"},
       "",
       {},
       "",
       "elevator-trace: cannot read /nonexistent/run.txt: No such file or directory\n",
       2},
      {"a folder",
       {folder},
       "",
       {},
       "",
       "elevator-trace: cannot read " + folder + ": Is a directory\n",
       2},
      {"a folder on standard input",
       {},
       "",
       {.input = input_kind::directory},
       "",
       "elevator-trace: cannot read standard input: Is a directory\n",
       2},
      {"a full standard output",
       {},
       run_text,
       {.output = output_kind::dev_full},
       "",
       "elevator-trace: cannot write standard output: No space left on device\n",
       2},
      {"a closed standard output",
       {},
       run_text,
       {.output = output_kind::closed},
       "",
       "elevator-trace: cannot write standard output: Bad file descriptor\n",
       2},
      {"a drawing on a full device",
       {"--svg", "/dev/full"},
       run_text,
       {},
       "",
       "elevator-trace: cannot write /dev/full: No space left on device\n",
       2},
      {"a drawing over the file size limit",
       {"--svg", svg_file},
       run_text,
       {.file_size_limit = 1000},
       "",
       "elevator-trace: cannot write " + svg_file + ": File too large\n",
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const process::run_result result =
        process::run_program(TRACE_BINARY, c.arguments, c.input, c.options);
    // The tool has to end by itself. By default, a write past the file size limit kills a process
    // with SIGXFSZ, and then neither the message "File too large" nor status 2 could appear.
    EXPECT_EQ(result.signal_number, 0);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.errors, c.errors);
    // A prefix is enough for output whose remainder varies or is tested elsewhere, such as the
    // version number or the lines that --why and --requests put after the summary.
    EXPECT_TRUE(result.output.starts_with(c.output)) << result.output;
    // An empty prefix matches any output, so the failing cases need this exact check: nothing may
    // reach standard output before the tool reports a failure.
    if (c.status != 0) {
      EXPECT_EQ(result.output, "");
    }
  }
  // The last case's drawing was cut short by the limit: it would pass for a whole one. What
  // stands there is the whole drawing of an earlier case.
  EXPECT_TRUE(process::read_file(svg_file).ends_with("</svg>\n")) << "a drawing cut short";

  // A drawing that fails, or a window with nothing in it, leaves the earlier drawing as it
  // was, and nothing beside it.
  { std::ofstream(svg_file, std::ios::binary) << "earlier"; }
  // The limit of 1000 bytes is below the size of the drawing but far above the 7 bytes of
  // "earlier", so the old content itself is never what exceeds it.
  EXPECT_EQ(process::run_program(TRACE_BINARY, {"--svg", svg_file, run_file}, "",
                                 {.file_size_limit = 1000})
                .status,
            2);
  // Here the drawing fails without any write error: the run is read in full before the window
  // turns out to hold none of its cycles.
  EXPECT_EQ(
      process::run_program(TRACE_BINARY, {"--svg", svg_file, "--cycles", "500:600", run_file}, "")
          .status,
      2);
  // Checked once for both failures: had either one truncated or replaced the file, the marker
  // would be gone.
  EXPECT_EQ(process::read_file(svg_file), "earlier");
  // Looks for a partial drawing left under a hidden name next to its target. The leading dot keeps
  // run_file and svg_file, which belong here, from matching.
  for (const auto& entry : fs::directory_iterator(own))
    EXPECT_FALSE(entry.path().filename().string().starts_with(".trace_tool_run")) << entry.path();

  // A drawing written over a longer file leaves nothing of the old one behind; drawn on
  // standard output, it is the same drawing.
  { std::ofstream(svg_file, std::ios::binary) << std::string(1U << 20U, 'z'); }
  // The old content is 1048576 bytes of z, meant to be longer than the drawing. If the tool wrote
  // over it in place without shortening it, the file would still end in z and the check of its
  // ending would fail.
  const process::run_result drawn =
      process::run_program(TRACE_BINARY, {"--svg", svg_file, run_file}, "");
  EXPECT_EQ(drawn.status, 0);
  const std::string drawing = process::read_file(svg_file);
  EXPECT_TRUE(drawing.ends_with("</svg>\n")) << drawing.substr(drawing.size() - 100);
  // Equality, not a prefix: standard output must carry the drawing alone, with no summary before
  // or after it, and two calls on the same run must produce the same bytes.
  EXPECT_EQ(process::run_program(TRACE_BINARY, {"--svg", "-", run_file}, "").output, drawing);
  // The checks above are EXPECT and not ASSERT, so a failed one doesn't return early and the two
  // files are still removed.
  fs::remove(run_file);
  fs::remove(svg_file);
}

}  // namespace
