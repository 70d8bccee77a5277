#include "core/parallel.hpp"

#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "tests/support/setting.hpp"

namespace bmp {
namespace {

TEST(ShareOut, EveryItemOnceForManyGrainsAndWorkerCounts) {
  for (unsigned workers : {1u, 2u, 3u, 8u, 64u}) {
    for (int64_t grain : {1, 3, 1000}) {
      for (int64_t count : {0, 1, 7, 5000}) {
        std::vector<std::atomic<int>> seen(static_cast<size_t>(count));
        share_out(count, grain, workers, [&](int64_t i) { seen[static_cast<size_t>(i)]++; });
        for (auto& s : seen) ASSERT_EQ(s.load(), 1) << workers << " " << grain << " " << count;
      }
    }
  }
}

TEST(ShareOut, ThePoolIsReusedAcrossCalls) {
  std::mutex lock;
  std::set<std::thread::id> threads;
  for (int call = 0; call < 200; ++call) {
    share_out(64, 1, 8, [&](int64_t) {
      std::this_thread::sleep_for(std::chrono::microseconds(50));
      std::lock_guard<std::mutex> hold(lock);
      threads.insert(std::this_thread::get_id());
    });
  }
  // Threads started per call would give hundreds of distinct ids.
  EXPECT_LE(threads.size(), usable_cores());
}

TEST(ShareOut, FirstFailureIsThrownAfterAllThreadsFinish) {
  std::atomic<int> running{0};
  EXPECT_THROW(share_out(10000, 1, 8,
                         [&](int64_t i) {
                           running++;
                           if (i == 37) throw std::runtime_error("item 37");
                           running--;
                         }),
               std::runtime_error);
  EXPECT_EQ(running.load(), 1);  // only the failed item never came back
  // The pool still works afterwards.
  std::atomic<int64_t> sum{0};
  share_out(1000, 7, 8, [&](int64_t i) { sum += i; });
  EXPECT_EQ(sum.load(), 999 * 1000 / 2);
}

TEST(ShareOut, WorkSharedOutWithinSharedOutWorkCompletes) {
  std::atomic<int64_t> sum{0};
  share_out(16, 1, 8, [&](int64_t) { share_out(100, 1, 8, [&](int64_t j) { sum += j; }); });
  EXPECT_EQ(sum.load(), 16 * 4950);
}

TEST(WorkerCount, SmallWorkKeepsOneThreadAndASetCountHoldsWhateverTheCores) {
  EXPECT_EQ(worker_count(threaded_items - 1), 1u);
  EXPECT_EQ(worker_count(threaded_items), usable_cores());
  {
    const test::Workers one(1);
    EXPECT_EQ(worker_count(int64_t{1} << 30), 1u);
  }
  {
    const test::Workers several(usable_cores() + 3);
    EXPECT_EQ(worker_count(int64_t{1} << 30), usable_cores() + 3);
    EXPECT_EQ(worker_count(threaded_items - 1), 1u);
  }
  EXPECT_EQ(worker_count(int64_t{1} << 30), usable_cores());
}

// A set count of workers runs on that many threads at once, even where the
// process may use one core only: tests that compare one worker with several
// then compare something on every machine.
TEST(RunOnWorkers, ASetCountRunsThatManyThreadsOnOneCore) {
  cpu_set_t saved;
  ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
  cpu_set_t one;
  CPU_ZERO(&one);
  for (int c = 0; c < CPU_SETSIZE; ++c) {
    if (CPU_ISSET(c, &saved)) {
      CPU_SET(c, &one);
      break;
    }
  }
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  for (unsigned workers : {3u, usable_cores() + 2}) {
    const test::Workers set(workers);
    std::mutex lock;
    std::condition_variable all_in;
    std::set<std::thread::id> threads;
    run_on_workers(worker_count(int64_t{1} << 30), [&] {
      std::unique_lock<std::mutex> hold(lock);
      threads.insert(std::this_thread::get_id());
      all_in.notify_all();
      // Each stays until all are in (or a generous while has passed).
      all_in.wait_for(hold, std::chrono::seconds(20), [&] { return threads.size() == workers; });
    });
    EXPECT_EQ(threads.size(), workers);
  }
  sched_setaffinity(0, sizeof saved, &saved);
}

}  // namespace
}  // namespace bmp
