#include "cli.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/system_error.hpp"

namespace cli {

namespace {

const char* program_name = "";

}  // namespace

void start(const char* name) {
  program_name = name;
  std::signal(SIGXFSZ, SIG_IGN);
}

void complain(const std::string& message) {
  (void)write_all(2, std::string(program_name) + ": " + message + "\n");
}

void fail(const std::string& message, int status) {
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
  std::_Exit(2);
}

void usage_error(const std::string& message) {
  const std::string lines = std::string(program_name) + ": " + message + "\nTry '" + program_name +
                            " --help' for more information.\n";
  (void)write_all(2, lines);
  std::exit(2);
}

int next_option(int argc, char** argv, const option* options, std::string_view help) {
  opterr = 0;
  const int result = getopt_long(argc, argv, ":", options, nullptr);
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

std::string reason(int error_number) {
  const char* description = console::system_error_description(error_number);
  return description != nullptr ? description : "errno " + std::to_string(error_number);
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
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) fail("cannot read " + path + ": " + reason(errno));
  struct stat about {};
  if (::fstat(descriptor, &about) == 0 && S_ISDIR(about.st_mode)) {
    ::close(descriptor);
    fail("cannot read " + path + ": " + reason(EISDIR));
  }
  std::string bytes;
  std::array<char, 65536> block{};
  for (;;) {
    const ssize_t got = ::read(descriptor, block.data(), block.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int error_number = errno;
      ::close(descriptor);
      fail("cannot read " + path + ": " + reason(error_number));
    }
    if (got == 0) break;
    if (bytes.size() + static_cast<std::size_t>(got) > limit) {
      ::close(descriptor);
      fail("cannot read " + path + ": it holds more than " + std::string(limit_text));
    }
    bytes.append(block.data(), static_cast<std::size_t>(got));
  }
  ::close(descriptor);
  return bytes;
}

int write_file_or_error(const std::string& path, std::string_view bytes) {
  const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (descriptor < 0) return errno;
  int error_number = write_all(descriptor, bytes);
  struct stat about {};
  const bool regular = ::fstat(descriptor, &about) == 0 && S_ISREG(about.st_mode);
  if (::close(descriptor) != 0 && error_number == 0) error_number = errno;
  // A file cut short would pass for a whole one: it goes. A device stays.
  if (error_number != 0 && regular) ::unlink(path.c_str());
  return error_number;
}

void write_file(const std::string& path, std::string_view bytes) {
  const int error_number = write_file_or_error(path, bytes);
  if (error_number != 0) fail("cannot write " + path + ": " + reason(error_number));
}

}  // namespace cli
