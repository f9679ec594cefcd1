// In the browser the proof runs with one job in one process: no worker is ever started,
// and a request for one is a lack of what it needs.

#include <new>

#include "workers.hpp"

namespace verify {

worker_processes::~worker_processes() = default;

bool worker_processes::start_one() {
  throw std::bad_alloc();
}

bool worker_processes::await_order() const {
  return my_order_ >= 0;
}

bool worker_processes::report_done() const {
  return my_report_ >= 0;
}

void worker_processes::finish(int /*status*/) {
  throw worker_failure{};
}

void worker_processes::run_round() {
  throw worker_failure{};
}

}  // namespace verify
