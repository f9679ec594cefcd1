#include "cli.hpp"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>
#include <vector>

#include "console/system_error.hpp"
#include "input_file.hpp"

namespace cli {

namespace {

const char* program_name = "";
mode_t file_mode = 0644;    // what a new file's mode is under the process's umask
mode_t folder_mode = 0755;  // and a new folder's

// The options given so far that take one value, by their values.
std::vector<int> values_given;

// The temporary files of outputs not yet finished, which go when the tool ends before
// them: kept as plain bytes, for the signal handler.
constexpr std::size_t most_temporaries = 8;
std::array<std::array<char, 4096>, most_temporaries> temporaries{};

void remove_temporaries() {
  for (auto& path : temporaries) {
    if (path[0] != '\0') ::unlink(path.data());
    path[0] = '\0';
  }
}

void end_by_signal(int signal_number) {
  remove_temporaries();
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

bool keep_temporary(const std::string& path) {
  for (auto& kept : temporaries) {
    if (kept[0] == '\0' && path.size() < kept.size()) {
      std::copy(path.begin(), path.end(), kept.begin());
      kept[path.size()] = '\0';
      return true;
    }
  }
  return false;
}

void forget_temporary(const std::string& path) {
  for (auto& kept : temporaries) {
    if (path == kept.data()) kept[0] = '\0';
  }
}

// The folder of a path and its last name.
std::pair<std::string, std::string> split(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// Where the path leads, its folder and its links resolved, the file there or not: for
// comparing two paths, and for replacing the file a link leads to.
std::string resolved(const std::string& path, int links_left = 8) {
  std::array<char, PATH_MAX> whole{};
  if (::realpath(path.c_str(), whole.data()) != nullptr) return whole.data();
  const auto [folder, name] = split(path);
  // A link to a file not made yet leads where the file will be.
  const ssize_t length = ::readlink(path.c_str(), whole.data(), whole.size() - 1);
  if (length > 0 && links_left > 0) {
    const std::string target(whole.data(), static_cast<std::size_t>(length));
    return resolved(target.starts_with('/') ? target : folder + "/" + target, links_left - 1);
  }
  if (::realpath(folder.c_str(), whole.data()) != nullptr)
    return std::string(whole.data()) + "/" + name;
  return path;
}

}  // namespace

void start(const char* name) {
  program_name = name;
  std::signal(SIGXFSZ, SIG_IGN);
  const mode_t mask = ::umask(0);
  ::umask(mask);
  file_mode = 0666 & ~mask;
  folder_mode = 0777 & ~mask;
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP})
    std::signal(signal_number, end_by_signal);
}

void complain(const std::string& message) {
  (void)write_all(2, std::string(program_name) + ": " + message + "\n");
}

void fail(const std::string& message, int status) {
  remove_temporaries();
  complain(message);
  std::exit(status);
}

void out_of_memory() {
  const std::string_view name = program_name;
  constexpr std::string_view said = ": out of memory\n";
  std::array<char, 128> line{};
  const std::size_t length = std::min(name.size(), line.size() - said.size());
  std::copy_n(name.data(), length, line.data());
  std::copy_n(said.data(), said.size(), line.data() + length);
  (void)write_all(2, std::string_view(line.data(), length + said.size()));
  remove_temporaries();
  std::_Exit(2);
}

void usage_error(const std::string& message) {
  remove_temporaries();
  const std::string lines = std::string(program_name) + ": " + message + "\nTry '" + program_name +
                            " --help' for more information.\n";
  (void)write_all(2, lines);
  std::exit(2);
}

int next_option(int argc, char** argv, const option* options, std::string_view help,
                std::span<const int> repeatable) {
  opterr = 0;
  int index = -1;
  const int result = getopt_long(argc, argv, ":", options, &index);
  // An empty value is none: "--csv=" names no file.
  if (index >= 0 && options[index].has_arg == required_argument && optarg != nullptr &&
      *optarg == '\0')
    usage_error(std::string("option '--") + options[index].name + "' requires an argument");
  if (index >= 0 && options[index].has_arg == required_argument &&
      std::find(repeatable.begin(), repeatable.end(), result) == repeatable.end()) {
    if (std::find(values_given.begin(), values_given.end(), result) != values_given.end()) {
      usage_error(std::string("option '--") + options[index].name +
                  "' given twice: it takes one value");
    }
    values_given.push_back(result);
  }
  if (result == help_option) {
    write_output(help);
    std::exit(0);
  }
  if (result == version_option) {
    write_output(std::string(program_name) + " (elevator) " ELEVATOR_VERSION "\n");
    std::exit(0);
  }
  if (result != '?' && result != ':') return result;
  const std::string given = argv[optind - 1];
  if (result == ':') usage_error("option '" + given + "' requires an argument");
  if (!given.starts_with("--")) {
    usage_error(std::string("invalid option -- '") + static_cast<char>(optopt) + "'");
  }
  // A known long option sets optopt to its value; an unknown one leaves it 0.
  if (optopt != 0) {
    usage_error("option '" + given.substr(0, given.find('=')) + "' doesn't allow an argument");
  }
  usage_error("unrecognized option '" + given + "'");
}

int write_all(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

void write_output(std::string_view bytes) {
  const int error_number = write_all(1, bytes);
  if (error_number != 0) fail("cannot write standard output: " + reason(error_number));
}

std::string read_file(const std::string& path, std::size_t limit, std::string_view limit_text) {
  try {
    return input_file::read(path, limit, limit_text);
  } catch (const input_file::failure& failure) {
    fail(failure.message);
  }
}

int open_output(const std::string& path, output& out) {
  out = {path, {}, -1};
  struct stat about {};
  if (::stat(path.c_str(), &about) == 0 && !S_ISREG(about.st_mode)) {
    // A device or a pipe is written in place; a folder is refused by open.
    out.descriptor = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    return out.descriptor < 0 ? errno : 0;
  }
  // The file itself, where a link leads, is the one replaced.
  const std::string target = resolved(path);
  const auto [folder, name] = split(target);
  std::string temporary = folder + "/." + name + ".XXXXXX";
  out.descriptor = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (out.descriptor < 0) return errno;
  if (!keep_temporary(temporary)) {
    ::close(out.descriptor);
    ::unlink(temporary.c_str());
    out.descriptor = -1;
    return ENAMETOOLONG;
  }
  out.temporary = temporary;
  out.path = target;
  (void)::fchmod(out.descriptor, S_ISREG(about.st_mode) ? about.st_mode & 07777 : file_mode);
  return 0;
}

int finish_output(output& out, int error_number) {
  if (out.descriptor >= 0 && ::close(out.descriptor) != 0 && error_number == 0)
    error_number = errno;
  out.descriptor = -1;
  if (out.temporary.empty()) return error_number;
  // A file cut short would pass for a whole one: the file named keeps what it held.
  if (error_number == 0 && ::rename(out.temporary.c_str(), out.path.c_str()) != 0)
    error_number = errno;
  if (error_number != 0) ::unlink(out.temporary.c_str());
  forget_temporary(out.temporary);
  out.temporary.clear();
  return error_number;
}

int write_file_or_error(const std::string& path, std::string_view bytes) {
  output out;
  const int error_number = open_output(path, out);
  if (error_number != 0) return error_number;
  return finish_output(out, write_all(out.descriptor, bytes));
}

bool same_place(const std::string& a, const std::string& b) {
  struct stat of_a {};
  struct stat of_b {};
  if (::stat(a.c_str(), &of_a) == 0 && ::stat(b.c_str(), &of_b) == 0)
    return of_a.st_dev == of_b.st_dev && of_a.st_ino == of_b.st_ino;
  return resolved(a) == resolved(b);
}

namespace {

// True when the folder holds nothing but session files, which the tools write.
bool holds_only_sessions(const std::string& path) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(path, error)) {
    if (!entry.is_regular_file(error) || entry.is_symlink(error) ||
        !entry.path().filename().string().ends_with(".session"))
      return false;
  }
  return !error;
}

}  // namespace

int write_folder(const std::string& path,
                 const std::vector<std::pair<std::string, std::string>>& files) {
  struct stat about {};
  const bool there = ::lstat(path.c_str(), &about) == 0;
  if (there && !S_ISDIR(about.st_mode)) return EEXIST;
  if (there && !holds_only_sessions(path)) return ENOTEMPTY;
  const auto [folder, name] = split(path);
  std::string made = folder + "/." + name + ".XXXXXX";
  if (::mkdtemp(made.data()) == nullptr) return errno;
  (void)::chmod(made.c_str(), folder_mode);
  int error_number = 0;
  for (const auto& [file, bytes] : files) {
    const std::string file_path = std::string(made).append("/").append(file);
    const int descriptor =
        ::open(file_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, file_mode);
    if (descriptor < 0) {
      error_number = errno;
      break;
    }
    error_number = write_all(descriptor, bytes);
    if (::close(descriptor) != 0 && error_number == 0) error_number = errno;
    if (error_number != 0) break;
  }
  // The new folder takes the old one's place in one step, and the old one goes after.
  if (error_number == 0) {
    if (!there) {
      if (::rename(made.c_str(), path.c_str()) != 0) error_number = errno;
    } else if (::renameat2(AT_FDCWD, made.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE) != 0) {
      error_number = errno;
    }
  }
  std::error_code ignored;
  std::filesystem::remove_all(made, ignored);
  return error_number;
}

void write_file(const std::string& path, std::string_view bytes) {
  const int error_number = write_file_or_error(path, bytes);
  if (error_number != 0) fail("cannot write " + path + ": " + reason(error_number));
}

}  // namespace cli
