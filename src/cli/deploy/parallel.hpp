// Runs a job's work units on the shared work-stealing pool. The list is split
// in halves while the split budget lasts; each piece runs its units in order
// with a report of its own, and the pieces' reports are merged left to right,
// so the result keeps the order of the list. After the first failure no
// further unit starts, and the leftmost failure is the one returned.
#pragma once

#include <cstddef>
#include <functional>
#include <span>

#include "cli/deploy/outcome.hpp"

namespace fennowick::cli::deploy {

/// What runs the unit at an index of the list into a piece's report.
using RunAt = std::function<void(std::size_t index, DeployReport& report)>;

/// The merged report of `run(index, report)` over every index below `count`; rethrows the
/// leftmost failure.
DeployReport run_indexed(std::size_t count, const RunAt& run);

/// The merged report of `run(unit, report)` over every unit; rethrows the leftmost failure.
template <class Unit, class Run>
DeployReport run_units(std::span<const Unit> units, const Run& run) {
  return run_indexed(units.size(),
                     [&](std::size_t index, DeployReport& report) { run(units[index], report); });
}

}  // namespace fennowick::cli::deploy
