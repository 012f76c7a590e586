/*
 * Checks SetOnce, a cell that takes its value only once. get returns null until then, and set
 * reports whether it stored its value. get_or_init calls its maker only while the cell is empty,
 * and stores nothing if the maker throws. When several threads race to fill the cell, one value
 * wins and every thread gets it.
 */
#include "utils/set_once.hpp"

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace fennowick::utils {
namespace {

TEST(SetOnce, KeepsTheFirstValue) {
  SetOnce<std::string> cell;
  EXPECT_EQ(cell.get(), nullptr);
  EXPECT_TRUE(cell.set("first"));
  // A full cell keeps its value, and set returns false.
  EXPECT_FALSE(cell.set("second"));
  ASSERT_NE(cell.get(), nullptr);
  EXPECT_EQ(*cell.get(), "first");
  // The maker is not called on a full cell.
  EXPECT_EQ(cell.get_or_init([] { return std::string("made"); }), "first");
}

TEST(SetOnce, GetOrInitStoresWhatItMakesOnce) {
  SetOnce<std::string> cell;
  int calls = 0;
  const auto make = [&] {
    ++calls;
    return std::string("made");
  };
  EXPECT_EQ(cell.get_or_init(make), "made");
  EXPECT_EQ(cell.get_or_init(make), "made");
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(cell.set("later"));
}

TEST(SetOnce, AFailedMakeStoresNothing) {
  SetOnce<std::string> cell;
  EXPECT_THROW(cell.get_or_init([]() -> std::string { throw std::runtime_error("no"); }),
               std::runtime_error);
  EXPECT_EQ(cell.get(), nullptr);
  EXPECT_TRUE(cell.set("after"));
}

TEST(SetOnce, EveryThreadSeesTheOneStoredValue) {
  SetOnce<std::string> cell;
  std::vector<std::string> seen(8);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < seen.size(); ++i) {
    // Each thread offers its own index. Which index wins is not fixed; the test checks only that
    // every thread sees the same one.
    threads.emplace_back([&, i] { seen[i] = cell.get_or_init([i] { return std::to_string(i); }); });
  }
  for (std::thread& thread : threads)
    thread.join();
  ASSERT_NE(cell.get(), nullptr);
  for (const std::string& value : seen)
    EXPECT_EQ(value, *cell.get());
}

}  // namespace
}  // namespace fennowick::utils
