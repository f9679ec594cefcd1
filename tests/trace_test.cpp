// The trace tool: summaries of golden sessions, the diagram, and what it rejects.

#include "decimal.hpp"
#include "drawing.hpp"
#include "reader.hpp"
#include "summary.hpp"
#include "why.hpp"

#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "process.hpp"
#include "reports.hpp"

namespace {

namespace fs = std::filesystem;

// Each tests/trace/NAME.summary is the summary of the golden session NAME's output.
TEST(TraceTest, SummariesOfGoldenSessions) {
  int count = 0;
  for (const auto& entry : fs::directory_iterator(TRACE_DIR)) {
    if (entry.path().extension() != ".summary") continue;
    const std::string name = entry.path().stem().string();
    SCOPED_TRACE(name);
    const trace::run r =
        trace::read_run(process::read_file(std::string(SESSIONS_DIR) + "/" + name + ".out"));
    EXPECT_EQ(trace::summary(r), process::read_file(entry.path().string()));
    ++count;
  }
  EXPECT_GE(count, 6);
}

// Each tests/trace/NAME.why is the explanation of every controller step of NAME's run.
TEST(TraceTest, WhyOfGoldenSessions) {
  int count = 0;
  for (const auto& entry : fs::directory_iterator(TRACE_DIR)) {
    if (entry.path().extension() != ".why") continue;
    const std::string name = entry.path().stem().string();
    SCOPED_TRACE(name);
    const trace::run r = trace::read_run(
        process::read_file(std::string(SESSIONS_DIR) + "/" + name + ".out"), {.keep_steps = true});
    const std::string why = process::read_file(entry.path().string());
    EXPECT_EQ(trace::why(r), why);
    // The tool writes the lines as it reads the run, and they follow the summary and the
    // requests as if it had kept them.
    const std::string run_text =
        process::read_file(std::string(SESSIONS_DIR) + "/" + name + ".out");
    const trace::run kept = trace::read_run(run_text, {.keep_requests = true});
    EXPECT_EQ(process::run_program(TRACE_BINARY, {"--requests", "--why"}, run_text).output,
              trace::summary(kept) + trace::requests(kept) + why);
    ++count;
  }
  EXPECT_GE(count, 2);
}

// A run that ends in the panel, or by a fatal end, has no line for the cycle whose
// controller step never came.
TEST(TraceTest, WhyHasNoLineForAStepThatNeverCame) {
  struct ended_case {
    const char* name;
    const char* input;
    std::size_t lines;
  };
  const ended_case cases[] = {
      {"the answer n", "e\nn\n", 1},
      {"the end of input in the second panel", "e\ny\nf\n", 1},
      {"a malformed number in the first panel", "f\n1__0\n", 0},
      {"the end of input at the first question", "e\n", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const trace::run r =
        trace::read_run(process::run_elevator(c.input).output, {.keep_steps = true});
    EXPECT_EQ(r.steps.size(), c.lines);
    const std::string lines = trace::why(r);
    EXPECT_EQ(static_cast<std::size_t>(std::count(lines.begin(), lines.end(), '\n')), c.lines);
  }
}

std::size_t count_of(const std::string& text, const std::regex& pattern) {
  return static_cast<std::size_t>(std::distance(
      std::sregex_iterator(text.begin(), text.end(), pattern), std::sregex_iterator()));
}

TEST(TraceTest, DiagramHasOnePointAndOneDoorPerCycleAndIsWellFormed) {
  const trace::run r =
      trace::read_run(process::read_file(SESSIONS_DIR "/round_trip.out"), {.keep_drawing = true});
  const std::string drawing = trace::svg(r);
  const auto cycles = static_cast<std::size_t>(r.cycles);
  std::smatch path;
  ASSERT_TRUE(
      std::regex_search(drawing, path, std::regex("class=\"path\"[^>]*points=\"([^\"]*)\"")));
  EXPECT_EQ(count_of(path[1], std::regex("[0-9.]+,[0-9.]+")), cycles);
  EXPECT_EQ(count_of(drawing, std::regex("class=\"door (OPEN|HALF|CLOSED)\"")), cycles);
  // The door stands open for one cycle after each of the five openings.
  EXPECT_EQ(count_of(drawing, std::regex("class=\"door OPEN\"")), 5U);
  // One bar per request, all five served.
  EXPECT_EQ(count_of(drawing, std::regex("M[0-9.]+ [0-9.]+H[0-9.]+")), 5U);
  EXPECT_EQ(drawing.find("pending"), std::string::npos);

  // The requests one by one, and the rest.
  const trace::run listed = trace::read_run(
      process::read_file(SESSIONS_DIR "/down_button_3_from_floor_0.out"), {.keep_requests = true});
  EXPECT_EQ(trace::requests(listed),
            "requests served, in the order they were cleared:\n"
            "  down 3: pressed in cycle 1, cleared in cycle 8, waited 8 cycles\n"
            "at rest from the end of cycle 11\n");
  EXPECT_NE(drawing.find(">cycle</text>"), std::string::npos);
  EXPECT_NE(drawing.find(">floor</text>"), std::string::npos);

  if (std::system("command -v xmllint > /dev/null") != 0)
    GTEST_SKIP() << "xmllint is not installed";
  const std::string path_name = process::own_folder() + "round_trip.svg";
  std::FILE* file = std::fopen(path_name.c_str(), "w");
  std::fputs(drawing.c_str(), file);
  std::fclose(file);
  EXPECT_EQ(std::system(("xmllint --noout " + path_name).c_str()), 0);
}

// A long run: every cycle presses a floor button, in turn.
std::string long_run(int cycles) {
  std::string session;
  for (int cycle = 0; cycle < cycles; ++cycle)
    session += "f\n" + std::to_string(cycle % 7) + "\ne\ny\n";
  return process::run_elevator(session + "e\nn\n").output;
}

std::vector<double> tick_places(const std::string& drawing) {
  std::vector<double> places;
  const std::string tick = "class=\"tick\" x1=\"";
  for (std::size_t at = drawing.find(tick); at != std::string::npos;
       at = drawing.find(tick, at + 1))
    places.push_back(std::stod(drawing.substr(at + tick.size(), 12)));
  return places;
}

TEST(TraceTest, DrawingsOfLongRunsAreBoundedAndWindowsAreDrawnInFull) {
  const std::string text = long_run(20000);
  const trace::run whole = trace::read_run(text, {.keep_drawing = true});
  ASSERT_EQ(whole.cycles, 20001);
  const std::string drawing = trace::svg(whole);
  EXPECT_LT(drawing.size(), 2U << 20U);
  EXPECT_NE(drawing.find("12 cycles a column"), std::string::npos);
  // One band of covered floors per column. (std::regex would recurse once per character
  // of so long an attribute.)
  const std::string cover_start = "class=\"cover\" d=\"";
  const std::size_t cover_at = drawing.find(cover_start);
  ASSERT_NE(cover_at, std::string::npos);
  const std::size_t cover_from = cover_at + cover_start.size();
  const std::string cover = drawing.substr(cover_from, drawing.find('"', cover_from) - cover_from);
  EXPECT_EQ(std::count(cover.begin(), cover.end(), 'M'), 1667);
  // Tick labels of up to five digits, 7 pixels each, never touch.
  const std::vector<double> ticks = tick_places(drawing);
  ASSERT_GE(ticks.size(), 5U);
  for (std::size_t i = 1; i < ticks.size(); ++i)
    EXPECT_GE(ticks[i] - ticks[i - 1], 5 * 7.0 + 8) << i;
  // Requests pending at the end are drawn apart, and only then does the legend name them.
  ASSERT_FALSE(whole.pending.empty());
  EXPECT_NE(drawing.find("class=\"request floor pending\""), std::string::npos);
  EXPECT_NE(drawing.find("floor request, pending at the end"), std::string::npos);
  EXPECT_EQ(drawing.find("up request"), std::string::npos);

  const trace::run window = trace::read_run(text, {.keep_drawing = true, .from = 1000, .to = 1040});
  EXPECT_EQ(trace::summary(window), trace::summary(whole));
  const std::string detail = trace::svg(window);
  EXPECT_NE(detail.find("cycles 1000 to 1040 drawn"), std::string::npos);
  EXPECT_EQ(count_of(detail, std::regex("class=\"door (OPEN|HALF|CLOSED)\"")), 41U);
}

// A column's share is of the cycles it holds: the last column, shorter than the others,
// is as full as they are when the cabin stood at one floor throughout.
TEST(TraceTest, TheLastShorterColumnIsSharedOutOfItsOwnCycles) {
  std::string session;
  for (int cycle = 1; cycle < 1801; ++cycle)
    session += "e\ny\n";
  const trace::run r =
      trace::read_run(process::run_elevator(session + "e\nn\n").output, {.keep_drawing = true});
  ASSERT_EQ(r.cycles, 1801);
  const std::string drawing = trace::svg(r);
  ASSERT_NE(drawing.find("2 cycles a column"), std::string::npos);  // the last holds 1
  EXPECT_EQ(count_of(drawing, std::regex("class=\"stay CLOSED\"[^>]*fill-opacity=\"1\\.0\"")), 1U)
      << "floor 0, the door closed, at a full share throughout";
  EXPECT_EQ(count_of(drawing, std::regex("class=\"stay[^>]*fill-opacity=\"0")), 0U);
}

TEST(TraceTest, RejectsWhatIsNotARunNamingTheLine) {
  const std::string& report = reports::initial;
  struct rejected_case {
    const char* name;
    std::string text;
    std::size_t line;
  };
  const rejected_case cases[] = {
      {"empty", "", 1},
      {"not a report", "hello\n", 1},
      {"a floor above the top",
       "** System status **\nFloor ->  7, Motor -> STOPPED, Direction -> UP, Door -> OPEN\n", 2},
      {"an unknown motor",
       "** System status **\nFloor ->  0, Motor -> RUNNING, Direction -> UP, Door -> OPEN\n", 2},
      {"a button field out of place",
       "** System status **\nFloor ->  0, Motor -> STOPPED, Direction -> UP, Door -> OPEN\n"
       "Enabled floor buttons ->          3,\n",
       3},
      {"no up button at the top",
       "** System status **\nFloor ->  0, Motor -> STOPPED, Direction -> UP, Door -> OPEN\n"
       "Enabled floor buttons -> \nEnabled up buttons ->           6,\n",
       4},
      {"the report cut short", report.substr(0, 100), 3},
      {"no menu after the report", report + "=Controller= Motor starts winding\n", 7},
      {"an unknown controller line",
       report + process::read_file(SESSIONS_DIR "/whole_run.out").substr(report.size(), 190) +
           "=Controller= Motor explodes\n",
       13},
      {"something after the end", process::read_file(SESSIONS_DIR "/whole_run.out") + "more\n", 21},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      (void)trace::read_run(c.text);
      ADD_FAILURE() << "accepted";
    } catch (const trace::rejection& reason) {
      EXPECT_EQ(reason.line, c.line) << reason.what;
    }
  }
}

// A run whose reports do not follow from what its cycles announce is none the program can
// write, and --why would contradict the program's own line there.
TEST(TraceTest, RejectsReportsThatTheAnnouncedStepsDoNotLeadTo) {
  const std::string run = process::read_file(SESSIONS_DIR "/round_trip.out");
  // The run with its line (counted from 1) replaced, or taken out when `by` is empty.
  const auto changed = [&](std::size_t line, const std::string& by) {
    std::size_t begin = 0;
    for (std::size_t n = 1; n < line; ++n)
      begin = run.find('\n', begin) + 1;
    const std::size_t end = run.find('\n', begin) + 1;
    return run.substr(0, begin) + (by.empty() ? "" : by + "\n") + run.substr(end);
  };
  ASSERT_EQ(changed(120, "Floor ->  1, Motor -> STOPPED, Direction -> UP, Door -> OPEN"), run);
  struct rejected_case {
    const char* name;
    std::string text;
    std::size_t line;
    std::string what;
  };
  const std::string steps = "a report that the cycle's announced steps do not lead to";
  const rejected_case cases[] = {
      {"the motor runs with the door open after Half to Open",
       changed(120, "Floor ->  1, Motor -> WINDING, Direction -> UP, Door -> OPEN"), 119, steps},
      {"the floor jumps without a move",
       changed(120, "Floor ->  0, Motor -> STOPPED, Direction -> UP, Door -> OPEN"), 119, steps},
      {"a button cleared by a closing door", changed(55, "Enabled floor buttons -> "), 53, steps},
      {"the running motor's move left out", changed(79, ""), 79,
       "a move of the cabin's motor left out"},
      {"a move with the motor stopped",
       changed(65,
               "Please enter your selection? =Controller= Door closes from Half to Closed\n"
               "=Elevator= Moves Up"),
       66, "a move that the cabin's motor does not make"},
      {"a start that is not the initial state",
       changed(2, "Floor ->  0, Motor -> STOPPED, Direction -> UP, Door -> CLOSED"), 1,
       "a first report that is not the elevator's initial state"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      (void)trace::read_run(c.text);
      ADD_FAILURE() << "accepted";
    } catch (const trace::rejection& reason) {
      EXPECT_EQ(reason.line, c.line) << reason.what;
      EXPECT_EQ(reason.what, c.what);
    }
  }
}

// Each cycle's controller line is the event of the row the rules pick there, and no line
// where it fires nothing: a run of other rules is refused, naming the cycle and the row.
TEST(TraceTest, RefusesARunThatTheRulesReadByCouldNotHaveMade) {
  const std::string run = process::read_file(SESSIONS_DIR "/round_trip.out");
  const auto replaced = [&](std::string_view line, const std::string& by) {
    std::string text = run;
    const std::size_t at = text.find(line);
    return text.replace(at, line.size(), by);
  };
  struct other_case {
    const char* name;
    std::string text;
    std::size_t line;
    std::string said;
  };
  const std::string closes = "=Controller= Door closes from Half to Closed";
  const other_case cases[] = {
      {"another event's line", replaced(closes, "=Controller= Motor starts winding"), 65,
       "in cycle 2 the run announced \"=Controller= Motor starts winding\", where the row "
       "finish_closing_going_up fires doorhalf2closed, \"" +
           closes + "\""},
      {"no line where a row fires", replaced(closes + "\n", ""), 65,
       "in cycle 2 the run announced no controller line, where the row "
       "finish_closing_going_up fires doorhalf2closed, \"" +
           closes + "\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      (void)trace::read_run(c.text);
      ADD_FAILURE() << "accepted";
    } catch (const trace::other_rules& found) {
      EXPECT_EQ(found.line, c.line);
      EXPECT_EQ(trace::said(found), c.said);
    }
  }
}

}  // namespace

namespace {

// A window keeps what overlaps it, up to its very edges: a request cleared in the
// window's first cycle, and where the cabin stood just before the window.
TEST(TraceTest, AWindowKeepsWhatTouchesItsEdges) {
  // Down button 3 is pressed in cycle 1 and cleared in cycle 8.
  const std::string text = process::read_file(SESSIONS_DIR "/down_button_3_from_floor_0.out");
  EXPECT_EQ(trace::read_run(text, {.keep_drawing = true, .from = 8}).drawing.requests.size(), 1U);
  EXPECT_EQ(trace::read_run(text, {.keep_drawing = true, .from = 9}).drawing.requests.size(), 0U);
  EXPECT_EQ(trace::read_run(text, {.keep_drawing = true, .to = 1}).drawing.requests.size(), 1U);

  const std::string long_text = long_run(1500);
  const trace::run whole = trace::read_run(long_text, {.keep_drawing = true});
  std::int64_t from = 1000;
  while (whole.drawing.cycles[static_cast<std::size_t>(from - 2)].floor == 0)
    ++from;
  const trace::run window = trace::read_run(long_text, {.keep_drawing = true, .from = from});
  EXPECT_EQ(window.drawing.floor_before,
            whole.drawing.cycles[static_cast<std::size_t>(from - 2)].floor);
}

// In a drawing of 5400 cycles, three to a column, a request pending for one cycle of its
// column shows at the second step of opacity (a third, rounded up to a half), and one
// pending for the whole of its column at full opacity.
TEST(TraceTest, SharesOfAColumnAreRoundedUp) {
  std::string session;
  constexpr int cycles = 5400;
  for (int cycle = 1; cycle <= cycles; ++cycle) {
    if (cycle == 3001) session += "f\n0\n";  // at rest at floor 0: served in its cycle
    if (cycle == 5398) session += "f\n6\n";  // pending to the end
    session += cycle < cycles ? "e\ny\n" : "e\nn\n";
  }
  const trace::run r =
      trace::read_run(process::run_elevator(session).output, {.keep_drawing = true});
  ASSERT_EQ(r.cycles, cycles);
  const std::string drawing = trace::svg(r);
  ASSERT_NE(drawing.find("3 cycles a column"), std::string::npos);
  EXPECT_EQ(
      count_of(drawing, std::regex("class=\"request floor served\"[^>]*stroke-opacity=\"0.5\"")),
      1U);
  EXPECT_EQ(count_of(drawing, std::regex("class=\"request floor served\"")), 1U);
  EXPECT_EQ(
      count_of(drawing, std::regex("class=\"request floor pending\"[^>]*stroke-opacity=\"1.0\"")),
      1U);
}

// Read in pieces of two and three bytes, as a slow pipe delivers it, the run is the same
// as read whole: pieces of the output straddle the reads at every offset.
TEST(TraceTest, ARunReadInSmallPiecesIsTheSameRun) {
  const std::string text = process::read_file(SESSIONS_DIR "/round_trip.out");
  std::array<int, 2> pipe_ends{};
  ASSERT_EQ(::pipe(pipe_ends.data()), 0);
  std::atomic<bool> reader_done = false;
  std::thread writer([&] {
    for (std::size_t at = 0, size = 2; at < text.size(); at += size, size = 5 - size) {
      // Each piece waits until the one before has been read.
      for (int waiting = 1; waiting > 0 && !reader_done;)
        ::ioctl(pipe_ends[1], FIONREAD, &waiting);
      if (reader_done) break;
      const std::size_t count = std::min(size, text.size() - at);
      if (::write(pipe_ends[1], text.data() + at, count) != static_cast<ssize_t>(count)) break;
    }
    ::close(pipe_ends[1]);
  });
  trace::run slowly;
  try {
    slowly = trace::read_run(pipe_ends[0], {.keep_requests = true});
  } catch (const trace::rejection& reason) {
    ADD_FAILURE() << "line " << reason.line << ": " << reason.what;
  }
  reader_done = true;
  writer.join();
  ::close(pipe_ends[0]);
  const trace::run whole = trace::read_run(text, {.keep_requests = true});
  EXPECT_EQ(trace::summary(slowly), trace::summary(whole));
  EXPECT_EQ(trace::requests(slowly), trace::requests(whole));
}

// The page follows a run as the program writes it, fed the output each time the program
// waits: at every such point the run followed is the run read whole up to there, and a
// run fed a byte at a time is the same in the end.
TEST(TraceTest, ARunFollowedPieceByPieceIsTheRunReadSoFar) {
  const trace::reading all{.keep_drawing = true, .keep_requests = true, .keep_steps = true};
  const auto same = [](const trace::run& followed, const trace::run& read) {
    EXPECT_EQ(trace::summary(followed), trace::summary(read));
    EXPECT_EQ(trace::requests(followed), trace::requests(read));
    EXPECT_EQ(trace::svg(followed), trace::svg(read));
    EXPECT_EQ(followed.last.pressed, read.last.pressed);
    EXPECT_EQ(followed.before_last_cycle.pressed, read.before_last_cycle.pressed);
    EXPECT_EQ(followed.last.door, read.last.door);
    EXPECT_EQ(followed.steps.size(), read.steps.size());
  };
  const std::string prompts[] = {"Please enter your selection? ", " Continue? ",
                                 "    Which floor button? ", "    Which up button? ",
                                 "    Which down button? "};
  for (const auto& entry : fs::directory_iterator(SESSIONS_DIR)) {
    if (entry.path().extension() != ".out") continue;
    SCOPED_TRACE(entry.path().filename().string());
    const std::string text = process::read_file(entry.path().string());
    trace::follower by_prompts(all);
    std::size_t fed = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
      for (const std::string& prompt : prompts) {
        if (text.compare(at, prompt.size(), prompt) != 0) continue;
        const std::size_t end = at + prompt.size();
        by_prompts.feed(std::string_view(text).substr(fed, end - fed));
        fed = end;
        same(by_prompts.now(), trace::read_run(text.substr(0, end), all));
      }
    }
    by_prompts.feed(std::string_view(text).substr(fed));
    same(by_prompts.now(), trace::read_run(text, all));
    trace::follower by_bytes(all);
    for (const char c : text)
      by_bytes.feed(std::string_view(&c, 1));
    same(by_bytes.now(), trace::read_run(text, all));
  }
  trace::follower after_the_end;
  const std::string whole = process::read_file(SESSIONS_DIR "/whole_run.out");
  after_the_end.feed(whole);
  try {
    after_the_end.feed("more\n");
    ADD_FAILURE() << "accepted";
  } catch (const trace::rejection& reason) {
    EXPECT_EQ(reason.line, 21U) << reason.what;
  }
}

// The drawing's numbers are written as printf writes "%.1f", ties to even on the exact
// value: halves and hundredths near a tie, and values at random.
TEST(TraceTest, NumbersWithOneDecimalAreWrittenAsPrintfWritesThem) {
  const auto printed = [](double value) {
    std::array<char, 64> text{};
    std::snprintf(text.data(), text.size(), "%.1f", value);
    return std::string(text.data());
  };
  for (const double value : {0.0, -0.0, -0.04, 0.05, 0.15, 0.25, 0.35, 2.5e11, 1e15})
    EXPECT_EQ(trace::one_decimal(value), printed(value)) << value;
  std::mt19937_64 random(1);
  std::uniform_real_distribution<double> coordinates(-3000, 30000);
  for (int i = 0; i < 300000; ++i) {
    const double value = i % 3 == 0   ? coordinates(random)
                         : i % 3 == 1 ? static_cast<double>(random() % 600000) / 20.0 - 100
                                      : static_cast<double>(random() % 6000000) / 100.0 - 1000;
    ASSERT_EQ(trace::one_decimal(value), printed(value)) << value;
  }
}

}  // namespace
