#include "utils/task_pool.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

namespace fennowick::utils::task_pool {
namespace {

// Tasks that each wait until `count` of them run at once, or until the pool can run no more.
struct Rendezvous {
  std::mutex mutex;
  std::condition_variable all_there;
  std::size_t running = 0;
  std::size_t most = 0;

  void meet(std::size_t count) {
    std::unique_lock lock(mutex);
    most = std::max(most, ++running);
    all_there.notify_all();
    // A pool that runs fewer at once never gets there: the wait then ends on its own.
    all_there.wait_for(lock, std::chrono::milliseconds(200), [&] { return running >= count; });
    --running;
  }
};

TEST(TaskPool, RunsUpToItsBoundAtOnceAndTasksMaySubmitTasks) {
  Rendezvous rendezvous;
  std::atomic<int> done{0};
  TaskPool pool(4);
  for (int i = 0; i < 4; ++i) {
    pool.submit([&] {
      rendezvous.meet(4);
      pool.submit([&] { ++done; });
      ++done;
    });
  }
  pool.wait();
  EXPECT_EQ(done.load(), 8);
  EXPECT_EQ(rendezvous.most, 4U);
}

TEST(TaskPool, NeverRunsMoreThanItsBound) {
  Rendezvous rendezvous;
  TaskPool pool(2);
  for (int i = 0; i < 6; ++i)
    pool.submit([&] { rendezvous.meet(3); });
  pool.wait();
  EXPECT_EQ(rendezvous.most, 2U);
}

TEST(TaskPool, WaitRethrowsTheFirstFailureAfterEveryTaskRan) {
  std::atomic<int> done{0};
  TaskPool pool(1);
  pool.submit([] { throw std::runtime_error("first"); });
  pool.submit([&] { ++done; });
  try {
    pool.wait();
    ADD_FAILURE() << "no failure";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "first");
  }
  EXPECT_EQ(done.load(), 1);
  pool.wait();  // the failure was handed over once
}

}  // namespace
}  // namespace fennowick::utils::task_pool
