#pragma once

// The exploration's share-out: threads for work that runs none of the program's code,
// and the pool of worker processes for the cycles. The failures that are not a worker's
// have a type of their own.

#include <algorithm>
#include <atomic>
#include <barrier>
#include <cstddef>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "worker_pool.hpp"

namespace verify {

// Thrown when a worker process did not finish its task.
using worker_failure = workers::failure;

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

// Runs work(worker) on every worker at once, then decide() alone, and so on while decide()
// says to go on: work that goes in layers, each layer reading the last. The workers share
// the work out among themselves; a worker that cannot be started leaves its share to the
// others.
template <typename Work, typename Decide>
void in_lockstep(int jobs, Work work, Decide decide) {
  jobs = std::max(jobs, 1);
  bool more = false;
  std::barrier sync(jobs, [&]() noexcept { more = decide(); });
  const auto layers = [&](int worker) {
    for (bool again = true; again;) {
      work(worker);
      sync.arrive_and_wait();
      again = more;  // decided while every worker waited
    }
  };
  std::vector<std::thread> threads;
  int started = 1;
  try {
    threads.reserve(static_cast<std::size_t>(jobs - 1));
    for (int worker = 1; worker < jobs; ++worker) {
      threads.emplace_back(layers, worker);
      ++started;
    }
  } catch (const std::system_error&) {
  } catch (const std::bad_alloc&) {
  }
  for (int missing = started; missing < jobs; ++missing)
    sync.arrive_and_drop();
  layers(0);
  for (std::thread& thread : threads)
    thread.join();
}

}  // namespace verify
