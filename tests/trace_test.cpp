// The trace tool: summaries of golden sessions, the diagram, and what it rejects.

#include "trace.hpp"

#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>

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

std::size_t count_of(const std::string& text, const std::regex& pattern) {
  return static_cast<std::size_t>(std::distance(
      std::sregex_iterator(text.begin(), text.end(), pattern), std::sregex_iterator()));
}

TEST(TraceTest, DiagramHasOnePointAndOneDoorPerCycleAndIsWellFormed) {
  const trace::run r = trace::read_run(process::read_file(SESSIONS_DIR "/round_trip.out"));
  const std::string drawing = trace::svg(r);
  std::smatch path;
  ASSERT_TRUE(
      std::regex_search(drawing, path, std::regex("class=\"path\"[^>]*points=\"([^\"]*)\"")));
  EXPECT_EQ(count_of(path[1], std::regex("[0-9.]+,[0-9.]+")), r.after.size());
  EXPECT_EQ(count_of(drawing, std::regex("class=\"door (OPEN|HALF|CLOSED)\"")), r.after.size());
  // The door stands open for one cycle after each of the five openings.
  EXPECT_EQ(count_of(drawing, std::regex("class=\"door OPEN\"")), 5U);
  EXPECT_EQ(count_of(drawing, std::regex("class=\"request ")), r.requests.size());
  EXPECT_NE(drawing.find(">cycle</text>"), std::string::npos);
  EXPECT_NE(drawing.find(">floor</text>"), std::string::npos);

  if (std::system("command -v xmllint > /dev/null") != 0)
    GTEST_SKIP() << "xmllint is not installed";
  const std::string path_name = testing::TempDir() + "round_trip.svg";
  std::FILE* file = std::fopen(path_name.c_str(), "w");
  std::fputs(drawing.c_str(), file);
  std::fclose(file);
  EXPECT_EQ(std::system(("xmllint --noout " + path_name).c_str()), 0);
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

TEST(TraceTest, TheToolExitsWith2AndSaysWhy) {
  const std::string path_name = testing::TempDir() + "not_a_run.txt";
  std::FILE* file = std::fopen(path_name.c_str(), "w");
  std::fputs("hello\n", file);
  std::fclose(file);
  std::FILE* tool = ::popen((std::string(TRACE_BINARY) + " " + path_name + " 2>&1").c_str(), "r");
  std::string said;
  for (int c = std::fgetc(tool); c != EOF; c = std::fgetc(tool))
    said += static_cast<char>(c);
  const int status = ::pclose(tool);
  EXPECT_EQ(WEXITSTATUS(status), 2);
  EXPECT_EQ(
      said,
      "elevator-trace: line 1: not the output of an elevator run: expected a status report\n");
}

}  // namespace
