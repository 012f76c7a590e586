/*
 * Runs tasks on threads started on demand, up to max_threads_, all sharing one queue behind one
 * mutex. submit queues a task and starts a thread when fewer threads wait than tasks are queued.
 * Each thread loops in work, counted in waiting_ while idle and in running_ while it runs a task.
 * wait and the destructor block on idle_ until the queue is empty and nothing runs. The first
 * exception is kept in failure_ for wait to rethrow, and only after the drain does the destructor
 * set stopping_ and join.
 */
#include "utils/task_pool.hpp"

#include <algorithm>
#include <system_error>
#include <utility>

namespace fennowick::utils::task_pool {

// A request for 0 threads becomes 1.
TaskPool::TaskPool(std::size_t max_threads) : max_threads_(std::max<std::size_t>(max_threads, 1)) {}

TaskPool::~TaskPool() {
  {
    std::unique_lock lock(mutex_);
    // Queued tasks still run before stopping; a failure that wait never collected is dropped here.
    idle_.wait(lock, [this] { return queue_.empty() && running_ == 0; });
    stopping_ = true;
  }
  ready_.notify_all();
  for (std::thread& thread : threads_)
    thread.join();
}

void TaskPool::submit(std::function<void()> task) {
  std::unique_lock lock(mutex_);
  queue_.push_back(std::move(task));
  // A waiting thread takes the task; otherwise one more starts while the bound allows.
  if (waiting_ < queue_.size() && threads_.size() < max_threads_) {
    try {
      threads_.emplace_back([this] { work(); });
    } catch (const std::system_error&) {
      // The threads there are take the task in their turn; with none, nothing would.
      if (threads_.empty()) {
        // The task is taken back off the queue before rethrowing, so it is not left there with no
        // thread to run it.
        queue_.pop_back();
        throw;
      }
    }
  }
  lock.unlock();
  // Notifying after unlocking keeps the woken thread from blocking straight away on the mutex.
  ready_.notify_one();
}

void TaskPool::wait() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return queue_.empty() && running_ == 0; });
  // exchange clears the failure, so the next wait reports only failures that come later.
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

void TaskPool::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    ++waiting_;
    ready_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    --waiting_;
    // The predicate lets an empty queue through only when stopping_ is set.
    if (queue_.empty()) return;  // stopping
    std::function<void()> task = std::move(queue_.front());
    queue_.pop_front();
    ++running_;
    lock.unlock();
    try {
      task();
    } catch (...) {
      lock.lock();
      if (!failure_) failure_ = std::current_exception();
      lock.unlock();
    }
    // The task and its captures are destroyed before running_ drops, so wait cannot return while
    // they live.
    task = nullptr;
    lock.lock();
    --running_;
    // The last task to finish, with nothing left queued, wakes wait and the destructor.
    if (queue_.empty() && running_ == 0) idle_.notify_all();
  }
}

}  // namespace fennowick::utils::task_pool
