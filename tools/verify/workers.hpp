#pragma once

// The exploration's share-out: threads for work that runs none of the program's code,
// and worker processes for the cycles, since the program's modules keep their state in
// one place and each process has them to itself. A worker that cannot be started is a
// lack of memory (std::bad_alloc), and the failures that are not a worker's have a type
// of their own.

#include <sys/types.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace verify {

// Thrown when a worker process did not finish its task.
struct worker_failure {};

// Thrown when the exploration finds itself in a case it cannot go on from.
struct exploration_failure {
  std::string what;
};

// Runs task(worker) for worker 0 to jobs - 1 in threads of this process and waits for
// them all, before anything else, however they end.
template <typename Task>
void in_threads(int jobs, Task task) {
  std::atomic<bool> short_of_memory = false;
  const auto guarded = [&task, &short_of_memory](int worker) {
    try {
      task(worker);
    } catch (const std::bad_alloc&) {
      short_of_memory = true;
    }
  };
  std::vector<std::thread> threads;
  try {
    threads.reserve(static_cast<std::size_t>(std::max(jobs - 1, 0)));
    for (int worker = 1; worker < jobs; ++worker)
      threads.emplace_back(guarded, worker);
  } catch (const std::system_error&) {
    short_of_memory = true;
  } catch (const std::bad_alloc&) {
    short_of_memory = true;
  }
  if (!short_of_memory) guarded(0);
  for (std::thread& thread : threads)
    thread.join();
  if (short_of_memory) throw std::bad_alloc();
}

// Worker processes that live through the rounds of a phase: every time they are told,
// each runs task(worker) on the memory they share, and the round ends when all are done.
// They end with the object, or with this process if it is killed.
class worker_processes {
 public:
  worker_processes() = default;
  worker_processes(const worker_processes&) = delete;
  worker_processes& operator=(const worker_processes&) = delete;
  ~worker_processes();

  // Starts the workers, 0 to jobs - 1.
  template <typename Task>
  void start(int jobs, Task task) {
    const auto count = static_cast<std::size_t>(jobs);
    processes_.reserve(count);
    orders_.reserve(count);
    reports_.reserve(count);
    for (int worker = 0; worker < jobs; ++worker) {
      if (start_one()) serve(task, worker);
    }
  }
  [[nodiscard]] bool started() const { return !processes_.empty(); }
  // Tells every worker to run its task once, and waits until all have.
  void run_round();

 private:
  // Starts one more worker; true in the worker itself.
  bool start_one();
  bool await_order() const;
  bool report_done() const;

  template <typename Task>
  [[noreturn]] void serve(Task& task, int worker) {
    int status = 0;
    try {
      while (await_order()) {
        task(worker);
        if (!report_done()) break;
      }
    } catch (...) {
      status = 3;
    }
    finish(status);
  }
  [[noreturn]] static void finish(int status);

  std::vector<pid_t> processes_;
  std::vector<int> orders_;   // a byte each round; the end of file to stop
  std::vector<int> reports_;  // a byte each round when done
  int my_order_ = -1;         // in a worker: where its orders come from
  int my_report_ = -1;        // and where it says it is done
};

}  // namespace verify
