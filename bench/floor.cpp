// elevator-floor: the system-call floor of a run. It issues exactly the writes that the
// program issued on a session, with no logic between them.
//   elevator-floor --from-strace STRACE LOG   turns the writes to standard output that
//                                             `strace -xx -s 65536 -e trace=write` logged
//                                             into LOG: per write, 4 bytes of length and
//                                             the bytes
//   elevator-floor LOG                        replays LOG to standard output

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

int hex_value(char c) {
  return c <= '9' ? c - '0' : c - 'a' + 10;
}

int convert(const char* strace_path, const char* log_path) {
  std::ifstream in(strace_path);
  std::ofstream out(log_path, std::ios::binary);
  std::string line;
  long writes = 0;
  const std::string start = "write(1, \"";
  while (std::getline(in, line)) {
    const std::size_t at = line.find(start);
    if (at == std::string::npos) continue;
    std::string bytes;
    for (std::size_t i = at + start.size(); i + 3 < line.size() && line[i] == '\\'; i += 4) {
      bytes += static_cast<char>(hex_value(line[i + 2]) * 16 + hex_value(line[i + 3]));
    }
    const auto length = static_cast<std::uint32_t>(bytes.size());
    char length_bytes[sizeof length];
    std::memcpy(length_bytes, &length, sizeof length);
    out.write(length_bytes, sizeof length);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ++writes;
  }
  std::printf("%ld\n", writes);
  return 0;
}

int replay(const char* log_path) {
  const int file = ::open(log_path, O_RDONLY);
  struct stat status {};
  if (file < 0 || ::fstat(file, &status) != 0) return 1;
  std::vector<char> log(static_cast<std::size_t>(status.st_size));
  std::size_t got = 0;
  while (got < log.size()) {
    const ssize_t n = ::read(file, log.data() + got, log.size() - got);
    if (n <= 0) return 1;
    got += static_cast<std::size_t>(n);
  }
  for (std::size_t at = 0; at + 4 <= log.size();) {
    std::uint32_t length = 0;
    std::memcpy(&length, log.data() + at, sizeof length);
    at += sizeof length;
    if (::write(1, log.data() + at, length) != static_cast<ssize_t>(length)) return 1;
    at += length;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--from-strace") == 0) return convert(argv[2], argv[3]);
  if (argc == 2) return replay(argv[1]);
  std::fprintf(stderr, "usage: elevator-floor --from-strace STRACE LOG | elevator-floor LOG\n");
  return 2;
}
