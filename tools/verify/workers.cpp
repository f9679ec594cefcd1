/*
 * Runs a pool of forked processes in rounds, over two socket pairs per worker, one for orders and
 * one for reports. start_one returns in both processes, true in the worker and false in the
 * parent. Each round then sends every worker one byte and waits for one back.
 */
#include "workers.hpp"

#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>

namespace verify {

worker_processes::~worker_processes() {
  // This must come before the wait below: a worker blocked in await_order then reads end of file
  // and gets false.
  for (const int order : orders_)
    ::close(order);
  for (const int report : reports_)
    ::close(report);
  for (const pid_t pid : processes_) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
}

bool worker_processes::start_one() {
  std::array<int, 2> order{-1, -1};
  std::array<int, 2> report{-1, -1};
  const pid_t parent = ::getpid();
  // Sockets rather than pipes, so that a worker that died is a failed send, not SIGPIPE.
  const bool piped = ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, order.data()) == 0 &&
                     ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, report.data()) == 0;
  const pid_t pid = piped ? ::fork() : -1;
  if (pid < 0) {
    for (const int end : {order[0], order[1], report[0], report[1]}) {
      if (end >= 0) ::close(end);
    }
    throw std::bad_alloc();
  }
  if (pid == 0) {
    // A worker must not outlive the exploration, however it ends; the parent may have
    // gone before the wish was made.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) finish(4);
    ::close(order[1]);
    ::close(report[0]);
    // Order ends inherited from the parent would keep earlier workers from seeing end of file when
    // the parent closes its own.
    for (const int earlier : orders_)
      ::close(earlier);
    for (const int earlier : reports_)
      ::close(earlier);
    // With empty lists, the destructor has nothing to close or wait for in the worker.
    orders_.clear();
    reports_.clear();
    processes_.clear();
    my_order_ = order[0];
    my_report_ = report[1];
    return true;
  }
  ::close(order[0]);
  ::close(report[1]);
  processes_.push_back(pid);
  orders_.push_back(order[1]);
  reports_.push_back(report[0]);
  return false;
}

bool worker_processes::await_order() const {
  char byte = 0;
  return ::read(my_order_, &byte, 1) == 1;
}

bool worker_processes::report_done() const {
  const char byte = 1;
  return ::send(my_report_, &byte, 1, MSG_NOSIGNAL) == 1;
}

void worker_processes::finish(int status) {
  ::_exit(status);
}

void worker_processes::run_round() {
  const char byte = 1;
  // All orders go out before any report is read, so the workers run at the same time.
  for (const int order : orders_) {
    if (::send(order, &byte, 1, MSG_NOSIGNAL) != 1) throw worker_failure{};
  }
  for (const int report : reports_) {
    char done = 0;
    if (::read(report, &done, 1) != 1) throw worker_failure{};
  }
}

}  // namespace verify
