/*
 * Runs tasks in forked processes, each tied to the parent by two socket pairs: one carries a
 * single byte per round as the order, the other brings back the reply, its length first. After the
 * fork the parent records its ends in three vectors that share the worker's index, while the child
 * keeps the opposite ends for its loop of await_order and reply. run_round can be called
 * repeatedly until the destructor closes the sockets.
 */
#include "worker_pool.hpp"

#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <new>
#include <utility>

namespace workers {

namespace {

// Sends all the bytes; false when the other end is gone.
bool send_all(int socket, const char* bytes, std::size_t count) {
  while (count > 0) {
    const ssize_t sent = ::send(socket, bytes, count, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    bytes += sent;
    count -= static_cast<std::size_t>(sent);
  }
  return true;
}

// Reads exactly so many bytes; false at the end of the file or an error.
bool read_all(int socket, char* bytes, std::size_t count) {
  while (count > 0) {
    const ssize_t got = ::read(socket, bytes, count);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    bytes += got;
    count -= static_cast<std::size_t>(got);
  }
  return true;
}

}  // namespace

pool::~pool() {
  // The closed order socket is what ends a worker's loop, so this must come before waitpid, which
  // would otherwise wait for ever.
  for (const int order : orders_)
    ::close(order);
  for (const int reply : replies_)
    ::close(reply);
  for (const pid_t pid : processes_) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
}

bool pool::start_one() {
  std::array<int, 2> order{-1, -1};
  std::array<int, 2> reply{-1, -1};
  const pid_t parent = ::getpid();
  // Sockets rather than pipes, so that a worker that died is a failed send, not SIGPIPE.
  const bool piped = ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, order.data()) == 0 &&
                     ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, reply.data()) == 0;
  const pid_t pid = piped ? ::fork() : -1;
  if (pid < 0) {
    for (const int end : {order[0], order[1], reply[0], reply[1]}) {
      if (end >= 0) ::close(end);
    }
    throw std::bad_alloc();
  }
  if (pid == 0) {
    // A worker must not outlive the work, however it ends; the parent may have gone
    // before the wish was made.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) finish(4);
    ::close(order[1]);
    ::close(reply[0]);
    // SOCK_CLOEXEC does nothing at a fork. A copy kept here would hold an earlier worker's order
    // socket open, and that worker would not see the end of file.
    for (const int earlier : orders_)
      ::close(earlier);
    for (const int earlier : replies_)
      ::close(earlier);
    orders_.clear();
    replies_.clear();
    processes_.clear();
    my_order_ = order[0];
    my_reply_ = reply[1];
    return true;
  }
  ::close(order[0]);
  ::close(reply[1]);
  // start has reserved the room, so no push_back can throw and leave a running worker unrecorded.
  processes_.push_back(pid);
  orders_.push_back(order[1]);
  replies_.push_back(reply[0]);
  return false;
}

bool pool::await_order() const {
  char byte = 0;
  return read_all(my_order_, &byte, 1);
}

bool pool::reply(const std::string& bytes) const {
  // A reply of 5 bytes goes out as 8 of length and then 5; an empty one is the length alone.
  const std::uint64_t length = bytes.size();
  std::array<char, sizeof length> head{};
  std::memcpy(head.data(), &length, sizeof length);
  return send_all(my_reply_, head.data(), head.size()) &&
         send_all(my_reply_, bytes.data(), bytes.size());
}

// _exit skips the exit handlers and stream buffers copied from the parent, whose pending output
// would otherwise be written twice.
void pool::finish(int status) {
  ::_exit(status);
}

std::vector<std::string> pool::run_round() {
  const char byte = 1;
  // Every order goes out before any reply is read, so that the workers run side by side.
  for (const int order : orders_) {
    if (!send_all(order, &byte, 1)) throw failure{};
  }
  std::vector<std::string> all;
  all.reserve(replies_.size());
  for (const int reply : replies_) {
    std::array<char, sizeof(std::uint64_t)> head{};
    if (!read_all(reply, head.data(), head.size())) throw failure{};
    std::uint64_t length = 0;
    std::memcpy(&length, head.data(), sizeof length);
    std::string bytes(length, '\0');
    if (!read_all(reply, bytes.data(), bytes.size())) throw failure{};
    all.push_back(std::move(bytes));
  }
  return all;
}

}  // namespace workers
