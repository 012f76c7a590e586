// Runs a job's work units on the shared work-stealing pool. The list is split
// in halves while the split budget lasts; each piece runs its units in order
// with a report of its own, and the pieces' reports are merged left to right,
// so the result keeps the order of the list. After the first failure no
// further unit starts, and the leftmost failure is the one returned.
#pragma once

#include <atomic>
#include <cstddef>
#include <exception>
#include <span>

#include <tbb/parallel_invoke.h>
#include <tbb/task_arena.h>

#include "cli/deploy_outcome.hpp"

namespace fennowick::cli::deploy {

namespace detail {

/// A piece's report and its first failure, if any (by position in the list).
struct PieceResult {
  DeployReport report;
  std::exception_ptr failure;
};

template <class Unit, class Run>
PieceResult run_piece(std::span<const Unit> units, const Run& run, std::size_t budget,
                      std::atomic<bool>& stop) {
  PieceResult result;
  if (budget <= 1 || units.size() <= 1) {
    for (const Unit& unit : units) {
      if (stop.load(std::memory_order_relaxed)) break;
      try {
        run(unit, result.report);
      } catch (...) {
        result.failure = std::current_exception();
        stop.store(true, std::memory_order_relaxed);
        break;
      }
    }
    return result;
  }
  const std::size_t half = units.size() / 2;
  PieceResult right;
  tbb::parallel_invoke(
      [&] { result = run_piece(units.first(half), run, budget / 2, stop); },
      [&] { right = run_piece(units.subspan(half), run, budget - budget / 2, stop); });
  if (!result.failure) result.failure = right.failure;
  result.report = merge_reports(std::move(result.report), std::move(right.report));
  return result;
}

}  // namespace detail

/// The merged report of `run(unit, report)` over every unit; rethrows the leftmost failure.
template <class Unit, class Run>
DeployReport run_units(std::span<const Unit> units, const Run& run) {
  std::atomic<bool> stop{false};
  const auto budget = static_cast<std::size_t>(tbb::this_task_arena::max_concurrency());
  detail::PieceResult result = detail::run_piece(units, run, budget, stop);
  if (result.failure) std::rethrow_exception(result.failure);
  return std::move(result.report);
}

}  // namespace fennowick::cli::deploy
