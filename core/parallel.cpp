#include "core/parallel.hpp"

#include <sched.h>

#include <condition_variable>
#include <system_error>
#include <thread>
#include <vector>

#include "core/signal_cleanup.hpp"

namespace bmp {
namespace {

std::atomic<unsigned> worker_setting{0};
thread_local bool inside_pool = false;

// Threads wait for a job; each job asks for a number of them, and the caller
// waits until those that joined it have finished. A job is only ever run by
// one caller at a time (`running`); a second caller meanwhile does its work
// alone.
class WorkerPool {
 public:
  explicit WorkerPool(unsigned threads) { add_threads(threads); }

  // The pool lives until the process ends: its threads are never joined, so
  // nothing waits for them at exit.
  static WorkerPool& instance() {
    static WorkerPool* pool = new WorkerPool(usable_cores() - 1);
    return *pool;
  }

  void run(unsigned helpers, const std::function<void()>& work) {
    std::unique_lock<std::mutex> job_hold(running_, std::try_to_lock);
    if (job_hold.owns_lock()) grow_to(std::min(helpers, most_helpers()));
    if (!job_hold.owns_lock() || threads_ == 0) {
      work();
      return;
    }
    {
      std::lock_guard<std::mutex> hold(lock_);
      job_ = &work;
      wanted_ = std::min(helpers, threads_);
      ++generation_;
    }
    wake_.notify_all();
    work();
    std::unique_lock<std::mutex> hold(lock_);
    wanted_ = 0;  // latecomers of this job stay asleep
    done_.wait(hold, [&] { return active_ == 0; });
    job_ = nullptr;
  }

 private:
  // One thread per core besides the caller, or as many as a set count of
  // workers asks for.
  static unsigned most_helpers() { return std::max(usable_cores(), worker_setting.load()) - 1; }

  void grow_to(unsigned threads) {
    if (threads > threads_ && !refused_) add_threads(threads - threads_);
  }

  // Threads the system refuses are left out: the work is shared among fewer.
  void add_threads(unsigned count) {
    // Started with the cleanup signals held, which they keep: a signal goes
    // to one of the run's own threads, whose holds cover every change of a
    // registered path.
    SignalHold inherited;
    for (unsigned t = 0; t < count; ++t) {
      try {
        std::thread(&WorkerPool::serve, this).detach();
      } catch (const std::system_error&) {
        refused_ = true;
        break;
      }
      ++threads_;
    }
  }

  void serve() {
    inside_pool = true;
    uint64_t seen = 0;
    std::unique_lock<std::mutex> hold(lock_);
    while (true) {
      wake_.wait(hold, [&] { return generation_ != seen && wanted_ > 0; });
      seen = generation_;
      --wanted_;
      ++active_;
      const std::function<void()>* work = job_;
      hold.unlock();
      (*work)();
      hold.lock();
      if (--active_ == 0) done_.notify_one();
    }
  }

  std::mutex running_;
  std::mutex lock_;
  std::condition_variable wake_;
  std::condition_variable done_;
  const std::function<void()>* job_ = nullptr;
  uint64_t generation_ = 0;
  unsigned wanted_ = 0;
  unsigned active_ = 0;
  unsigned threads_ = 0;
  bool refused_ = false;  // the system refused a thread: no more are asked for
};

}  // namespace

unsigned usable_cores() {
  static const unsigned cores = [] {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) {
      return static_cast<unsigned>(CPU_COUNT(&set));
    }
    return std::max(std::thread::hardware_concurrency(), 1u);
  }();
  return cores;
}

void set_workers(unsigned workers) { worker_setting.store(workers); }

unsigned worker_count(int64_t items) {
  if (items < threaded_items) return 1;
  const unsigned set = worker_setting.load();
  return set == 0 ? usable_cores() : set;
}

void run_on_workers(unsigned workers, const std::function<void()>& work) {
  if (workers <= 1 || inside_pool) {
    work();
    return;
  }
  WorkerPool::instance().run(workers - 1, work);
}

}  // namespace bmp
