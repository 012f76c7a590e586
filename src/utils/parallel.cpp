/*
 * Hands the index loop, the two-way split and the thread count to oneTBB. The header's templates
 * reach it through std::function.
 */
#include "utils/parallel.hpp"

#include <tbb/parallel_for.h>
#include <tbb/parallel_invoke.h>
#include <tbb/task_arena.h>

namespace fennowick::utils::parallel {

void for_each_index(std::size_t count, const std::function<void(std::size_t)>& run) {
  // Capturing `run` by reference holds because parallel_for returns only after every index has
  // run.
  tbb::parallel_for(std::size_t{0}, count, [&](std::size_t i) { run(i); });
}

void invoke_both(const std::function<void()>& left, const std::function<void()>& right) {
  tbb::parallel_invoke(left, right);
}

std::size_t max_concurrency() {
  return static_cast<std::size_t>(tbb::this_task_arena::max_concurrency());
}

}  // namespace fennowick::utils::parallel
