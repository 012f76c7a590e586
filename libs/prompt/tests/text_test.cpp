/*
 * Checks that the text helpers count columns, not bytes. Wide East Asian characters take two
 * columns and combining marks none. Grapheme clusters stay whole, and wrapping, truncating and
 * ellipsizing cut only between whole characters.
 */
#include <gtest/gtest.h>
#include <prompt/text.hpp>

namespace {

using Lines = std::vector<std::string>;

TEST(Text, DisplayWidthCountsColumns) {
  EXPECT_EQ(prompt::display_width("abc"), 3u);
  EXPECT_EQ(prompt::display_width("日本"), 4u);
  EXPECT_EQ(prompt::display_width("e\u0301"), 1u);  // combining accent
  EXPECT_EQ(prompt::display_width("▲"), 1u);
  // An invalid byte still counts as one column.
  EXPECT_EQ(prompt::display_width("\xff"), 1u);
}

TEST(Text, WrapsAtSpacesToTheWidth) {
  // A word wider than the width is split by column. An indent repeats on continuation lines unless
  // it takes more than half the width, and "\r\n" counts as one break.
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
      {"    indented words wrap here", 16, {"    indented", "    words wrap", "    here"}},
      {"   ab cdefgh", 5, {"   ab", "cdefg", "h"}},  // an indent over half the width is dropped
      {"日本語 日本語", 7, {"日本語", "日本語"}},
      {"日本語", 4, {"日本", "語"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(prompt::wrap(c.text, c.width), c.expected) << c.text;
}

TEST(Text, TruncateKeepsWholeCharacters) {
  // 5 columns hold 日本 (4); adding 語 would make 6, so only whole characters are kept.
  EXPECT_EQ(prompt::truncate("日本語", 5), "日本");
  EXPECT_EQ(prompt::truncate("abc", 5), "abc");
  EXPECT_EQ(prompt::truncate("abc", 0), "");
}

TEST(Text, EllipsizeMarksWhereTextIsCut) {
  EXPECT_EQ(prompt::ellipsize("abcdef", 6, "…"), "abcdef");
  EXPECT_EQ(prompt::ellipsize("abcdefg", 6, "…"), "abcde…");
  // The ellipsis takes a column of its own: at width 5, 日本 (4) and … fill it, and at width 4 only
  // 日 fits beside it.
  EXPECT_EQ(prompt::ellipsize("日本語", 5, "…"), "日本…");
  EXPECT_EQ(prompt::ellipsize("日本語", 4, "…"), "日…");
  EXPECT_EQ(prompt::ellipsize("abcdefg", 6, "..."), "abc...");
  // When the width is narrower than the ellipsis, the text is cut with no marker.
  EXPECT_EQ(prompt::ellipsize("abcdefg", 2, "..."), "ab");
}

TEST(Text, GraphemeStepsKeepClustersWhole) {
  const std::string text = "a👍🏽e\u0301";
  EXPECT_EQ(prompt::next_grapheme(text, 0), 1u);
  // 9 is 1 byte for 'a' plus 8 bytes for the emoji and its modifier.
  EXPECT_EQ(prompt::next_grapheme(text, 1), 9u);  // thumb (4 bytes) and skin tone (4 bytes)
  // The e and the combining accent after it make one cluster, which runs to the string's end.
  EXPECT_EQ(prompt::next_grapheme(text, 9), text.size());
  EXPECT_EQ(prompt::previous_grapheme(text, text.size()), 9u);
  EXPECT_EQ(prompt::previous_grapheme(text, 9), 1u);
  EXPECT_EQ(prompt::previous_grapheme(text, 1), 0u);
  EXPECT_EQ(prompt::truncate(text, 3), "a");  // the cluster takes four columns
}

}  // namespace
