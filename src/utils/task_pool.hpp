// A few threads of its own for work that mostly waits, such as downloads: the shared worker
// pool has one thread per core, which waiting on the network would hold up without using.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace fennowick::utils::task_pool {

/// Runs submitted tasks on at most `max_threads` threads, started as work arrives. A task may
/// submit more tasks. Tasks run in no particular order.
class TaskPool {
 public:
  /// A pool that never runs more than `max_threads` tasks at once (at least one).
  explicit TaskPool(std::size_t max_threads);
  /// Waits for every task, then ends the threads.
  ~TaskPool();
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;

  /// Queues `task`; safe from any thread, tasks included. Throws std::system_error only when
  /// the pool has no thread yet and none can be started.
  void submit(std::function<void()> task);

  /// Waits until no task is queued or running; rethrows the first exception a task threw.
  void wait();

 private:
  void work();

  std::size_t max_threads_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::condition_variable idle_;
  std::deque<std::function<void()>> queue_;
  std::vector<std::thread> threads_;
  std::size_t waiting_ = 0;
  std::size_t running_ = 0;
  bool stopping_ = false;
  std::exception_ptr failure_;
};

}  // namespace fennowick::utils::task_pool
