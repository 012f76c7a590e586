// The shared worker pool, the one file that compiles oneTBB: runs one function
// over every element of a list and gives the results in the list's order, so
// that a caller that goes on in that order (warnings, the first failure) sees
// what a plain loop would; or runs two halves of a split at once.
#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <span>
#include <utility>
#include <variant>
#include <vector>

namespace fennowick::utils::parallel {

/// What `fn` gave for one element: its value, or the exception it threw.
template <class T>
class Attempt {
 public:
  Attempt() = default;

  /// The value; rethrows the element's exception instead when it threw.
  T take() {
    if (auto* failure = std::get_if<std::exception_ptr>(&result_)) std::rethrow_exception(*failure);
    return std::move(std::get<T>(result_));
  }

  /// Keeps what `fn()` returns or throws.
  template <class Fn>
  void run(const Fn& fn) {
    try {
      result_.template emplace<T>(fn());
    } catch (...) {
      result_.template emplace<std::exception_ptr>(std::current_exception());
    }
  }

 private:
  std::variant<std::exception_ptr, T> result_;
};

/// `run(i)` for every index below `count` on the worker pool, by any number of threads at once;
/// `run` must not throw. Kept out of the templates so that only one file compiles the pool.
void for_each_index(std::size_t count, const std::function<void(std::size_t)>& run);

/// Runs `left` and `right`, possibly at once on two threads of the pool, and returns when both
/// have; neither may throw.
void invoke_both(const std::function<void()>& left, const std::function<void()>& right);

/// How many threads may run the pool's work for the calling thread at once: the worker count
/// of its task arena.
std::size_t max_concurrency();

/// `fn(items[i])` for every element, by any number of threads at once, each result at the
/// element's position; what one call throws stays in its own result. Never fails itself.
template <class T, class In, class Fn>
std::vector<Attempt<T>> attempt_each(std::span<const In> items, const Fn& fn) {
  std::vector<Attempt<T>> results(items.size());
  for_each_index(items.size(),
                 [&](std::size_t i) { results[i].run([&] { return fn(items[i]); }); });
  return results;
}

/// `fn(items[i])` for every element, as `attempt_each` runs it, in the elements' order;
/// throws what the first element in the list that failed threw.
template <class T, class In, class Fn>
std::vector<T> map_each(std::span<const In> items, const Fn& fn) {
  std::vector<Attempt<T>> attempts = attempt_each<T>(items, fn);
  std::vector<T> results;
  results.reserve(attempts.size());
  for (Attempt<T>& attempt : attempts)
    results.push_back(attempt.take());
  return results;
}

}  // namespace fennowick::utils::parallel
