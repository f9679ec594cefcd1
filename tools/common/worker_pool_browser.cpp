// In the browser the work runs with one job in one process: no worker is ever started,
// and a request for one is a lack of what it needs.

#include <new>

#include "worker_pool.hpp"

namespace workers {

pool::~pool() = default;

bool pool::start_one() {
  throw std::bad_alloc();
}

bool pool::await_order() const {
  return my_order_ >= 0;
}

bool pool::reply(const std::string& /*bytes*/) const {
  return my_reply_ >= 0;
}

void pool::finish(int /*status*/) {
  throw failure{};
}

std::vector<std::string> pool::run_round() {
  throw failure{};
}

}  // namespace workers
