// elevator-lower-bound: the system-call lower bound of a run. It issues exactly the
// writes that the program issued on a session, with no logic between them.
//   elevator-lower-bound --from-strace STRACE LOG   turns the writes to standard output
//                                                   that `strace -xx -s 65536 -e
//                                                   trace=write` logged into LOG: per
//                                                   write, 4 bytes of length and the bytes
//   elevator-lower-bound LOG                        replays LOG to standard output

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "cli.hpp"

namespace {

// Takes only 0 to 9 and lower-case a to f, the digits that strace -xx prints: '7' gives 7 and 'c'
// gives 12. Other characters are not rejected.
int hex_value(char c) {
  return c <= '9' ? c - '0' : c - 'a' + 10;
}

// Builds the whole log in memory, writes it in one go and then prints how many writes it holds. An
// empty write still counts, as a record of length 0 with no bytes.
int convert(const char* strace_path, const char* log_path) {
  std::ifstream in(strace_path);
  if (!in) cli::fail(std::string("cannot read ") + strace_path + ": " + cli::reason(errno));
  std::string out;
  std::string line;
  long writes = 0;
  const std::string start = "write(1, \"";
  while (std::getline(in, line)) {
    // The call is looked for anywhere in the line, so text before it, such as a process number,
    // does no harm. Lines without a write to descriptor 1 are skipped.
    const std::size_t at = line.find(start);
    if (at == std::string::npos) continue;
    std::string bytes;
    // Each byte takes four characters, a backslash, an x and two digits, so \x41 gives 4 * 16 + 1
    // = 65. The closing quote is no backslash and ends the loop.
    for (std::size_t i = at + start.size(); i + 3 < line.size() && line[i] == '\\'; i += 4) {
      bytes += static_cast<char>(hex_value(line[i + 2]) * 16 + hex_value(line[i + 3]));
    }
    const auto length = static_cast<std::uint32_t>(bytes.size());
    char length_bytes[sizeof length];
    // The length is stored in the machine's own byte order, and replay reads it back the same way.
    std::memcpy(length_bytes, &length, sizeof length);
    out.append(length_bytes, sizeof length);
    out += bytes;
    ++writes;
  }
  cli::write_file(log_path, out);
  cli::write_output(std::to_string(writes) + "\n");
  return 0;
}

int replay(const char* log_path) {
  const int file = ::open(log_path, O_RDONLY);
  struct stat status {};
  if (file < 0 || ::fstat(file, &status) != 0) {
    cli::fail(std::string("cannot read ") + log_path + ": " + cli::reason(errno));
  }
  // The whole log is loaded before the first write, so that no read falls between the replayed
  // writes.
  std::vector<char> log(static_cast<std::size_t>(status.st_size));
  std::size_t got = 0;
  // A read may give fewer bytes than asked for, so the loop goes on from where the last one
  // stopped.
  while (got < log.size()) {
    const ssize_t n = ::read(file, log.data() + got, log.size() - got);
    if (n <= 0) cli::fail(std::string("cannot read ") + log_path + ": " + cli::reason(errno));
    got += static_cast<std::size_t>(n);
  }
  for (std::size_t at = 0; at + 4 <= log.size();) {
    std::uint32_t length = 0;
    // Copied rather than read through a pointer, because a record can start at any offset: after a
    // 5-byte write the next length stands at byte 9.
    std::memcpy(&length, log.data() + at, sizeof length);
    at += sizeof length;
    // A short write counts as a failure, since writing the rest would take a call that the log
    // does not hold.
    if (::write(1, log.data() + at, length) != static_cast<ssize_t>(length)) {
      cli::fail("cannot write standard output: " + cli::reason(errno));
    }
    at += length;
  }
  return 0;
}

}  // namespace

constexpr std::string_view help =
    "Usage: elevator-lower-bound --from-strace=STRACE LOG\n"
    "  or:  elevator-lower-bound LOG\n"
    "Turn the writes to standard output that strace logged in STRACE into LOG, or\n"
    "replay LOG to standard output with no logic between the writes.\n"
    "\n"
    "      --from-strace=STRACE   read the writes from strace's log STRACE into LOG\n"
    "      --help                 display this help and exit\n"
    "      --version              output version information and exit\n"
    "\n"
    "Exit status: 0, or 2 when a file cannot be read or written.\n";

int main(int argc, char** argv) {
  cli::start("elevator-lower-bound");
  enum : int { strace_option = 1 };
  const option options[] = {{"from-strace", required_argument, nullptr, strace_option},
                            cli::help_entry,
                            cli::version_entry,
                            cli::end_entry};
  const char* strace_log = nullptr;
  for (int result = 0; (result = cli::next_option(argc, argv, options, help)) != -1;) {
    // optarg points into argv, so it stays valid after the loop; when the option is repeated, the
    // last one counts.
    if (result == strace_option) strace_log = optarg;
  }
  if (optind == argc) cli::usage_error("missing LOG");
  if (argc - optind > 1) cli::usage_error("extra operand '" + std::string(argv[optind + 1]) + "'");
  return strace_log != nullptr ? convert(strace_log, argv[optind]) : replay(argv[optind]);
}
