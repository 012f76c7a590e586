// A lock that a process-wide value can hold and still be initialised at compile time.
#pragma once

#include <atomic>

namespace fennowick::utils {

/// A mutex that is built at compile time on every platform (std::mutex is not where the thread
/// library's initialiser is a cast, as with mingw-w64's winpthreads), so that a process-wide
/// cell holding one is initialised before any code runs. Waiters sleep on the flag.
class ConstantMutex {
 public:
  constexpr ConstantMutex() = default;
  ConstantMutex(const ConstantMutex&) = delete;
  ConstantMutex& operator=(const ConstantMutex&) = delete;

  void lock() {
    while (held_.test_and_set(std::memory_order_acquire))
      held_.wait(true, std::memory_order_relaxed);
  }

  void unlock() {
    held_.clear(std::memory_order_release);
    held_.notify_one();
  }

 private:
  std::atomic_flag held_;
};

}  // namespace fennowick::utils
