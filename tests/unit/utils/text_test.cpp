#include "utils/text.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace fennowick::utils::text {
namespace {

TEST(Join, PutsTheSeparatorBetweenElementsOnly) {
  using Strings = std::vector<std::string>;
  EXPECT_EQ(join(Strings{}, ", "), "");
  EXPECT_EQ(join(Strings{"a"}, ", "), "a");
  EXPECT_EQ(join(Strings{"a", "b", "c"}, ", "), "a, b, c");
  EXPECT_EQ(join(Strings{"", "b", ""}, ";"), ";b;");
}

TEST(Join, TakesTheTextOfEachElement) {
  struct Named {
    std::string name;
  };
  const std::vector<Named> named = {{"x"}, {"y"}};
  EXPECT_EQ(join(named, "|", &Named::name), "x|y");
  const std::array<int, 3> numbers = {1, 22, 333};
  EXPECT_EQ(join(numbers, "-", [](int n) { return std::to_string(n); }), "1-22-333");
}

TEST(AsciiLower, LowersOnlyAsciiLetters) {
  struct Case {
    const char* text;
    const char* lowered;
  };
  for (const Case& c : {Case{"", ""}, Case{"TRUE", "true"}, Case{"Yes-1_@[`{", "yes-1_@[`{"},
                        Case{"\xC3\x84Z", "\xC3\x84z"},
                        Case{"\xff"
                             "A",
                             "\xff"
                             "a"}}) {
    EXPECT_EQ(ascii_lower(c.text), c.lowered) << c.text;
  }
}

}  // namespace
}  // namespace fennowick::utils::text
