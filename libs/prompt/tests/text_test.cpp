#include <prompt/text.hpp>

#include <gtest/gtest.h>

namespace {

using Lines = std::vector<std::string>;

TEST(Text, DisplayWidthCountsColumns) {
  EXPECT_EQ(prompt::display_width("abc"), 3u);
  EXPECT_EQ(prompt::display_width("日本"), 4u);
  EXPECT_EQ(prompt::display_width("e\u0301"), 1u);  // combining accent
  EXPECT_EQ(prompt::display_width("▲"), 1u);
  EXPECT_EQ(prompt::display_width("\xff"), 1u);
}

TEST(Text, WrapsAtSpacesToTheWidth) {
  const struct {
    std::string_view text;
    std::size_t width;
    Lines expected;
  } cases[] = {
      {"", 10, {""}},
      {"short", 10, {"short"}},
      {"one two three four", 9, {"one two", "three", "four"}},
      {"one two", 7, {"one two"}},
      {"abcdefghij", 4, {"abcd", "efgh", "ij"}},
      {"ab abcdefghij", 4, {"ab", "abcd", "efgh", "ij"}},
      {"first\nsecond line", 6, {"first", "second", "line"}},
      {"a\r\n\nb", 5, {"a", "", "b"}},
      {"    indented", 20, {"    indented"}},
      {"日本語 日本語", 7, {"日本語", "日本語"}},
      {"日本語", 4, {"日本", "語"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(prompt::wrap(c.text, c.width), c.expected) << c.text;
}

TEST(Text, TruncateKeepsWholeCharacters) {
  EXPECT_EQ(prompt::truncate("日本語", 5), "日本");
  EXPECT_EQ(prompt::truncate("abc", 5), "abc");
  EXPECT_EQ(prompt::truncate("abc", 0), "");
}

}  // namespace
