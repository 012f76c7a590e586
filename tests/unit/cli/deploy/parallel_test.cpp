#include "cli/deploy/parallel.hpp"

#include <atomic>
#include <chrono>
#include <future>
#include <numeric>
#include <vector>

#include <gtest/gtest.h>
#include <tbb/task_arena.h>

#include "support/errors.hpp"

namespace fennowick::cli::deploy {
namespace {

// Each unit appends its number to `linked`, so the merged list shows the order.
std::vector<std::filesystem::path> numbers(std::size_t count) {
  std::vector<std::filesystem::path> out;
  for (std::size_t i = 0; i < count; ++i)
    out.push_back(std::to_string(i));
  return out;
}

TEST(RunUnits, MergedReportKeepsListOrder) {
  for (const std::size_t count : {0U, 1U, 2U, 7U, 300U}) {
    std::vector<int> units(count);
    std::iota(units.begin(), units.end(), 0);
    const DeployReport r = run_units(std::span<const int>(units), [](int unit, DeployReport& out) {
      out.linked.push_back(std::to_string(unit));
      ++out.written;
    });
    EXPECT_EQ(r.linked, numbers(count)) << count;
    EXPECT_EQ(r.written, count);
  }
}

// Two pieces on two threads both fail: each unit throws only once the other has started, so
// neither is stopped by the other's failure, and the left failure is the one returned
// whichever lands first.
TEST(RunUnits, LeftFailureWinsOverAConcurrentRightOne) {
  const std::vector<int> units = {0, 1};
  std::promise<void> started[2];
  const std::shared_future<void> other_started[2] = {started[1].get_future().share(),
                                                     started[0].get_future().share()};
  std::atomic<int> ran{0};
  tbb::task_arena two(2);
  two.execute([&] {
    EXPECT_EQ(test::error_message_of([&] {
                run_units(std::span<const int>(units), [&](int unit, DeployReport&) {
                  ++ran;
                  started[unit].set_value();
                  // Bounded only so that a pool that never lends a second thread fails the
                  // test below instead of hanging it.
                  other_started[unit].wait_for(std::chrono::seconds(60));
                  throw Error(unit == 0 ? "left" : "right");
                });
              }),
              "left");
  });
  EXPECT_EQ(ran.load(), 2);
}

TEST(RunUnits, NoUnitStartsInAPieceAfterItsFailure) {
  std::vector<int> units = {0, 1, 2};
  std::vector<int> ran;
  // Three units under a budget of at most one thread per piece still run in order; after the
  // first failure the rest of the piece is not started.
  tbb::task_arena single(1);
  single.execute([&] {
    EXPECT_EQ(test::error_message_of([&] {
                run_units(std::span<const int>(units), [&](int unit, DeployReport&) {
                  ran.push_back(unit);
                  if (unit == 0) throw Error("first");
                });
              }),
              "first");
  });
  EXPECT_EQ(ran, std::vector<int>{0});
}

}  // namespace
}  // namespace fennowick::cli::deploy
