#pragma once

// Worker processes for work that runs the program's modules, which keep their state in
// one place: each process has them to itself. The workers live through rounds: every
// time they are told, each runs task(worker) and replies with the bytes it returns, and
// the round ends when all have replied. They end with the pool, or with this process if
// it is killed. A worker that cannot be started is a lack of memory (std::bad_alloc).

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

namespace workers {

// Thrown when a worker process did not finish its task.
struct failure {};

class pool {
 public:
  pool() = default;
  pool(const pool&) = delete;
  pool& operator=(const pool&) = delete;
  ~pool();

  // Starts the workers, 0 to jobs - 1; task(worker) returns the worker's reply.
  template <typename Task>
  void start(int jobs, Task task) {
    const auto count = static_cast<std::size_t>(jobs);
    processes_.reserve(count);
    orders_.reserve(count);
    replies_.reserve(count);
    for (int worker = 0; worker < jobs; ++worker) {
      if (start_one()) serve(task, worker);
    }
  }
  [[nodiscard]] bool started() const { return !processes_.empty(); }
  // Tells every worker to run its task once, and waits until all have: their replies in
  // the order of the workers. Throws failure when one did not finish.
  std::vector<std::string> run_round();

 private:
  // Starts one more worker; true in the worker itself.
  bool start_one();
  [[nodiscard]] bool await_order() const;
  [[nodiscard]] bool reply(const std::string& bytes) const;

  template <typename Task>
  [[noreturn]] void serve(Task& task, int worker) {
    int status = 0;
    try {
      while (await_order()) {
        if (!reply(task(worker))) break;
      }
    } catch (...) {
      status = 3;
    }
    finish(status);
  }
  [[noreturn]] static void finish(int status);

  std::vector<pid_t> processes_;
  std::vector<int> orders_;   // a byte each round; the end of file to stop
  std::vector<int> replies_;  // each round the reply's length, then its bytes
  int my_order_ = -1;         // in a worker: where its orders come from
  int my_reply_ = -1;         // and where it replies
};

}  // namespace workers
