/*
 * Splits an index range in halves and runs the two halves at once on the pool while the split
 * budget lasts; below that, a piece runs its indices in order into its own report. A shared stop
 * flag keeps new units from starting after any failure. Reports merge left to right, and the left
 * half's failure is kept over the right's. run_indexed sets the budget from the pool's concurrency
 * and rethrows the kept failure.
 */
#include "cli/deploy/parallel.hpp"

#include <atomic>
#include <exception>
#include <utility>

#include "utils/parallel.hpp"

namespace fennowick::cli::deploy {
namespace {

// A piece's report and its first failure, if any (by position in the list).
struct PieceResult {
  DeployReport report;
  std::exception_ptr failure;
};

// Runs the units at indices [begin, end).
PieceResult run_piece(std::size_t begin, std::size_t end, const RunAt& run, std::size_t budget,
                      std::atomic<bool>& stop) {
  PieceResult result;
  if (budget <= 1 || end - begin <= 1) {
    for (std::size_t index = begin; index < end; ++index) {
      if (stop.load(std::memory_order_relaxed)) break;
      try {
        run(index, result.report);
      } catch (...) {
        result.failure = std::current_exception();
        stop.store(true, std::memory_order_relaxed);
        break;
      }
    }
    return result;
  }
  // Budget 5 over 7 units splits into 3 units with budget 2 and 4 units with budget 3.
  const std::size_t half = begin + (end - begin) / 2;
  PieceResult right;
  utils::parallel::invoke_both(
      [&] { result = run_piece(begin, half, run, budget / 2, stop); },
      [&] { right = run_piece(half, end, run, budget - budget / 2, stop); });
  if (!result.failure) result.failure = right.failure;
  result.report = merge_reports(std::move(result.report), std::move(right.report));
  return result;
}

}  // namespace

DeployReport run_indexed(std::size_t count, const RunAt& run) {
  std::atomic<bool> stop{false};
  const std::size_t budget = utils::parallel::max_concurrency();
  PieceResult result = run_piece(0, count, run, budget, stop);
  if (result.failure) std::rethrow_exception(result.failure);
  return std::move(result.report);
}

}  // namespace fennowick::cli::deploy
