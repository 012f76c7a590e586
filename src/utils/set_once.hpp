// A process-wide value written at most once and then only read.
#pragma once

#include <atomic>
#include <mutex>
#include <optional>
#include <utility>

#include "utils/constant_mutex.hpp"

namespace fennowick::utils {

/// A cell that holds no value until its first store, and that value for good
/// after it. Storing takes a lock; reading a stored value does not. Safe from
/// any thread.
template <class T>
class SetOnce {
 public:
  constexpr SetOnce() = default;
  SetOnce(const SetOnce&) = delete;
  SetOnce& operator=(const SetOnce&) = delete;

  /// Stores `value` when the cell is empty; returns whether this call stored it.
  bool set(T value) {
    std::lock_guard lock(mutex_);
    if (value_) return false;
    store(std::move(value));
    return true;
  }

  /// The stored value, or nullptr while the cell is empty.
  const T* get() const { return ready_.load(std::memory_order_acquire) ? &*value_ : nullptr; }

  /// The stored value; when the cell is empty, first stores what `make()`
  /// returns, called under the lock so that it runs once. Throws what `make`
  /// throws, storing nothing.
  template <class Make>
  const T& get_or_init(Make&& make) {
    if (const T* stored = get()) return *stored;
    std::lock_guard lock(mutex_);
    if (!value_) store(std::forward<Make>(make)());
    return *value_;
  }

 private:
  void store(T value) {
    value_.emplace(std::move(value));
    ready_.store(true, std::memory_order_release);
  }

  ConstantMutex mutex_;
  std::optional<T> value_;
  std::atomic<bool> ready_{false};
};

}  // namespace fennowick::utils
