#include "process.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace process {

namespace fs = std::filesystem;

std::string read_file(const std::string& path) {
  std::ifstream stream(path, std::ios::binary);
  std::ostringstream content;
  content << stream.rdbuf();
  return content.str();
}

pid_t start_quietly(const std::string& program, const std::vector<std::string>& arguments) {
  std::vector<std::string> words{program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  for (std::string& word : words)
    argv.push_back(word.data());
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int sink = ::open("/dev/null", O_WRONLY);
    ::dup2(sink, 1);
    ::dup2(sink, 2);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  return pid;
}

std::vector<pid_t> running_children_of(pid_t parent) {
  std::vector<pid_t> children;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string stat = process::read_file(entry.path() / "stat");
    // pid (comm) state ppid ...: the command may hold blanks, so read after its ')'.
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    int ppid = 0;
    if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &ppid) != 2) continue;
    if (ppid == parent && state != 'Z' && state != 'X') children.push_back(std::stoi(name));
  }
  return children;
}

bool still_runs(pid_t pid) {
  const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z' &&
         stat[close + 2] != 'X';
}

namespace {

// The folders made for the test that runs, which go when it ends, passed or failed.
class folder_sweeper : public ::testing::EmptyTestEventListener {
 public:
  std::vector<std::string> made;
  void OnTestEnd(const ::testing::TestInfo& /*test*/) override {
    for (const std::string& folder : made) {
      std::error_code ignored;
      fs::remove_all(folder, ignored);
    }
    made.clear();
  }
};

folder_sweeper& sweeper() {
  // The listeners own what is appended to them, and keep it to the end of the run.
  static folder_sweeper* const kept = [] {
    auto* made = new folder_sweeper;
    ::testing::UnitTest::GetInstance()->listeners().Append(made);
    return made;
  }();
  return *kept;
}

}  // namespace

std::string own_folder() {
  const ::testing::TestInfo* const test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = test != nullptr ? std::string(test->name()) : std::string("test");
  std::replace(name.begin(), name.end(), '/', '_');  // a test of a parameter's
  std::string pattern = ::testing::TempDir() + "elevator-" + name + "-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp: " + pattern);
  sweeper().made.push_back(pattern);
  return pattern + "/";
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream stream(path, std::ios::binary | std::ios::trunc);
  stream << bytes;
}

namespace {

// A program built for coverage writes its counts as it exits; under a file size limit
// those writes fail as well, and the instrument says so on standard error. Those lines
// are the instrument's, not the program's.
std::string without_instrument_lines(const std::string& errors) {
#ifdef ELEVATOR_COVERAGE
  std::string kept;
  std::istringstream lines(errors);
  for (std::string line; std::getline(lines, line);) {
    // The instrument's lines, whole or cut short by the same limit, even within its name.
    constexpr std::string_view instrument = "libgcov";
    if (!line.empty() && (line.starts_with(instrument) || instrument.starts_with(line))) continue;
    kept += line;
    if (!lines.eof()) kept += '\n';
  }
  return kept;
#else
  return errors;
#endif
}

// Writes the bytes to the pipe; false once the program has stopped reading.
bool send(int pipe_end, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(pipe_end, bytes.data(), bytes.size());
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace

run_result run_elevator(const std::string& input, const run_options& options) {
  return run_program(ELEVATOR_BINARY, {}, input, options);
}

run_result run_program(const std::string& program, const std::vector<std::string>& arguments,
                       const std::string& input, const run_options& options) {
  std::signal(SIGPIPE, SIG_IGN);
  const fs::path dir = fs::temp_directory_path();
  const std::string stamp =
      std::to_string(::getpid()) + "-" +
      std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
  const fs::path in_path = dir / ("elevator-in-" + stamp);
  const fs::path out_path = dir / ("elevator-out-" + stamp);
  const fs::path err_path = dir / ("elevator-err-" + stamp);
  std::ofstream(in_path, std::ios::binary) << input;

  int input_pipe[2] = {-1, -1};
  int output_pipe[2] = {-1, -1};
  if (options.input == input_kind::pipe && ::pipe(input_pipe) != 0) return {};
  if (options.output == output_kind::pipe_closed_after && ::pipe(output_pipe) != 0) return {};

  // The program and the test share the open input file, and so its offset.
  const int input_file = options.input == input_kind::file ? ::open(in_path.c_str(), O_RDONLY) : -1;

  const pid_t child = ::fork();
  if (child == 0) {
    // Standard error and input first, so that a closed standard output stays closed.
    ::dup2(::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
    switch (options.input) {
      case input_kind::file: ::dup2(input_file, 0); break;
      case input_kind::pipe: ::dup2(input_pipe[0], 0); break;
      case input_kind::closed: break;  // closed below, once nothing more is opened
      case input_kind::directory: ::dup2(::open(dir.c_str(), O_RDONLY | O_DIRECTORY), 0); break;
    }
    switch (options.output) {
      case output_kind::file:
        ::dup2(::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
        break;
      case output_kind::dev_full: ::dup2(::open("/dev/full", O_WRONLY), 1); break;
      case output_kind::closed: ::close(1); break;
      case output_kind::pipe_closed_after: ::dup2(output_pipe[1], 1); break;
    }
    if (options.input == input_kind::closed) ::close(0);
    for (int descriptor = 3; descriptor < 64; ++descriptor)
      ::close(descriptor);
    // The program must not depend on an inherited disposition of these signals.
    std::signal(SIGPIPE, SIG_DFL);
    std::signal(SIGXFSZ, SIG_DFL);
    if (options.file_size_limit > 0) {
      const rlimit limit{options.file_size_limit, options.file_size_limit};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (options.memory_limit > 0) {
      const rlimit limit{options.memory_limit, options.memory_limit};
      ::setrlimit(RLIMIT_AS, &limit);
    }
    std::vector<char*> argv{const_cast<char*>(program.c_str())};  // NOLINT
    for (const std::string& argument : arguments)
      argv.push_back(const_cast<char*>(argument.c_str()));  // NOLINT
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }

  run_result result;
  if (options.input == input_kind::pipe) {
    ::close(input_pipe[0]);
    const std::string fillers(std::min<std::size_t>(options.filler_count, 1 << 16), options.filler);
    bool open = send(input_pipe[1], input);
    for (std::size_t left = options.filler_count; open && left > 0;) {
      const std::size_t piece = std::min(left, fillers.size());
      open = send(input_pipe[1], std::string_view(fillers).substr(0, piece));
      left -= piece;
    }
    if (open) send(input_pipe[1], options.tail);
    ::close(input_pipe[1]);
  }
  if (options.output == output_kind::pipe_closed_after) {
    ::close(output_pipe[1]);
    std::vector<char> buffer(options.reader_keeps);
    std::size_t got = 0;
    while (got < buffer.size()) {
      const ssize_t n = ::read(output_pipe[0], buffer.data() + got, buffer.size() - got);
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    result.output.assign(buffer.data(), got);
    ::close(output_pipe[0]);
  }
  int wait_status = 0;
  rusage usage{};
  ::wait4(child, &wait_status, 0, &usage);
  result.peak_memory_kib = usage.ru_maxrss;  // NOLINT(cppcoreguidelines-pro-type-union-access)
  if (WIFEXITED(wait_status)) result.status = WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) result.signal_number = WTERMSIG(wait_status);
  if (options.output == output_kind::file) result.output = read_file(out_path);
  if (input_file >= 0) {
    char buffer[4096];
    for (ssize_t n = 0; (n = ::read(input_file, buffer, sizeof buffer)) > 0;)
      result.rest_of_input.append(buffer, static_cast<std::size_t>(n));
    ::close(input_file);
  }
  result.errors = without_instrument_lines(read_file(err_path));
  fs::remove(in_path);
  fs::remove(out_path);
  fs::remove(err_path);
  return result;
}

}  // namespace process
