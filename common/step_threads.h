// Worker threads for a step whose items are independent (one output file
// per item, results kept per item), so that the outputs do not depend on
// which thread did what. The window thread either works along or, when the
// step has a yield callback, keeps yielding while the workers run, so the
// window still repaints. OrderedFailures keeps the workers' failures so that
// the step names them in item order.
#ifndef ORVAN_COMMON_STEP_THREADS_H_
#define ORVAN_COMMON_STEP_THREADS_H_

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "common/cpus.h"
#include "common/status.h"
#include "common/step.h"
#include "common/step_failures.h"

namespace orvan {

// The number of workers for n items: threads (0 = one per usable CPU), at
// most n, at least 1.
inline int StepWorkerCount(int threads, size_t n) {
  if (threads <= 0) threads = UsableCpus();
  return static_cast<int>(std::min<size_t>(static_cast<size_t>(threads), std::max<size_t>(n, 1)));
}

// Runs work(worker, i) for every i in [0, n), in any order, on `workers`
// threads; worker (0 .. workers - 1) names the thread for per-thread state.
// Returns when every item is done.
template <typename Work>
void RunStepWorkers(const StepContext& ctx, size_t n, int workers, Work work) {
  std::atomic<size_t> next{0};
  auto loop = [&](int worker) {
    for (size_t i; (i = next.fetch_add(1)) < n;) work(worker, i);
  };
  const bool caller_works = !ctx.yield;
  const int spawned = caller_works ? workers - 1 : workers;
  std::mutex mu;
  std::condition_variable done;
  int running = spawned;
  std::vector<std::thread> pool;
  pool.reserve(static_cast<size_t>(spawned));
  for (int t = 0; t < spawned; ++t) {
    pool.emplace_back([&, t] {
      loop(t);
      std::lock_guard<std::mutex> lock(mu);
      if (--running == 0) done.notify_all();
    });
  }
  if (caller_works) {
    loop(workers - 1);
  } else {
    std::unique_lock<std::mutex> lock(mu);
    while (!done.wait_for(lock, std::chrono::milliseconds(10), [&] { return running == 0; })) {
      lock.unlock();
      ctx.Yield();
      lock.lock();
    }
  }
  for (std::thread& t : pool) t.join();
}

// Failures of worker threads, noted in item order once they are done so the
// first one named does not depend on thread timing.
class OrderedFailures {
 public:
  void Add(size_t item, Status s) {
    if (s.ok()) return;
    std::lock_guard<std::mutex> lock(mu_);
    failed_.emplace(item, std::move(s));  // the first of an item is kept
  }
  void NoteAll(StepFailures* failures) {
    for (auto& [item, s] : failed_) failures->Note(s);
  }

 private:
  std::mutex mu_;
  std::multimap<size_t, Status> failed_;
};

}  // namespace orvan

#endif  // ORVAN_COMMON_STEP_THREADS_H_
