/*
 * Checks map_each and attempt_each. map_each runs a function over each element of a span and
 * returns the results in the span's order. When elements fail, it rethrows the failure of the
 * earliest one in the list. attempt_each instead keeps each element's outcome in an Attempt, whose
 * take() returns the value or rethrows that element's exception.
 */
#include "utils/parallel.hpp"

#include <numeric>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

namespace fennowick::utils::parallel {
namespace {

std::vector<int> numbers(int count) {
  // numbers(n) holds 0 to n - 1, so an index equals its value.
  std::vector<int> values(static_cast<std::size_t>(count));
  std::iota(values.begin(), values.end(), 0);
  return values;
}

TEST(MapEach, ResultsKeepTheListsOrder) {
  const std::vector<int> values = numbers(10000);
  const std::vector<std::string> texts = map_each<std::string>(
      std::span<const int>(values), [](int value) { return std::to_string(value * 3); });
  ASSERT_EQ(texts.size(), values.size());
  for (std::size_t i = 0; i < values.size(); ++i)
    EXPECT_EQ(texts[i], std::to_string(values[i] * 3));
  // An empty span gives an empty result.
  EXPECT_TRUE(map_each<int>(std::span<const int>(), [](int value) { return value; }).empty());
}

TEST(MapEach, ThrowsTheFirstFailureInTheList) {
  const std::vector<int> values = numbers(5000);
  // Many elements fail, on any thread and in any order; the one reported is the first listed.
  const auto run = [&] {
    map_each<int>(std::span<const int>(values), [](int value) {
      // 1240 is the first value of at least 1234 that leaves 1 when divided by 7. Starting at 1234
      // keeps the first failure away from the start of the list.
      if (value >= 1234 && value % 7 == 1) throw std::runtime_error(std::to_string(value));
      return value;
    });
  };
  try {
    run();
    FAIL() << "no failure";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "1240");
  }
}

TEST(AttemptEach, EachFailureStaysWithItsElement) {
  const std::vector<int> values = numbers(100);
  std::vector<Attempt<int>> attempts =
      attempt_each<int>(std::span<const int>(values), [](int value) {
        if (value % 10 == 3) throw std::runtime_error(std::to_string(value));
        return -value;
      });
  for (int value : values) {
    // Each Attempt is taken only once here.
    Attempt<int>& attempt = attempts[static_cast<std::size_t>(value)];
    if (value % 10 == 3) {
      EXPECT_THROW(attempt.take(), std::runtime_error);
    } else {
      EXPECT_EQ(attempt.take(), -value);
    }
  }
}

}  // namespace
}  // namespace fennowick::utils::parallel
