/*
 * Checks the text helpers. They join with a separator, lower ASCII letters only, and trim and
 * split on Unicode white space. They count and cut by character rather than by byte. visible
 * writes control characters, hidden format characters and bytes that are not UTF-8 as escapes, and
 * has_control reports only control characters.
 */
#include "utils/text.hpp"

#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace fennowick::utils::text {
namespace {

TEST(Join, PutsTheSeparatorBetweenElementsOnly) {
  using Strings = std::vector<std::string>;
  EXPECT_EQ(join(Strings{}, ", "), "");
  EXPECT_EQ(join(Strings{"a"}, ", "), "a");
  EXPECT_EQ(join(Strings{"a", "b", "c"}, ", "), "a, b, c");
  // Empty elements still get their separators: three elements give two separators.
  EXPECT_EQ(join(Strings{"", "b", ""}, ";"), ";b;");
}

TEST(JoinNonEmpty, LeavesOutEmptyPiecesAndTheirSeparators) {
  using Strings = std::vector<std::string>;
  EXPECT_EQ(join_non_empty(Strings{}, " "), "");
  EXPECT_EQ(join_non_empty(Strings{"", ""}, " "), "");
  EXPECT_EQ(join_non_empty(Strings{"a", "b"}, "__"), "a__b");
  // Empty pieces drop out together with their separators, so no separator is doubled or leads.
  EXPECT_EQ(join_non_empty(Strings{"", "a", "", "b", ""}, ";"), "a;b");
}

TEST(Join, TakesTheTextOfEachElement) {
  struct Named {
    std::string name;
  };
  const std::vector<Named> named = {{"x"}, {"y"}};
  // A member pointer or a callable picks the text of each element.
  EXPECT_EQ(join(named, "|", &Named::name), "x|y");
  const std::array<int, 3> numbers = {1, 22, 333};
  EXPECT_EQ(join(numbers, "-", [](int n) { return std::to_string(n); }), "1-22-333");
}

TEST(AsciiLower, LowersOnlyAsciiLetters) {
  struct Case {
    const char* text;
    const char* lowered;
  };
  // Only A to Z change. The characters @, [, ` and {, which sit next to the letter ranges, stay as
  // they are. Bytes above ASCII are never touched, whether they are valid UTF-8 or not.
  for (const Case& c : {Case{"", ""}, Case{"TRUE", "true"}, Case{"Yes-1_@[`{", "yes-1_@[`{"},
                        Case{"\xC3\x84Z", "\xC3\x84z"},
                        Case{"\xff"
                             "A",
                             "\xff"
                             "a"}}) {
    EXPECT_EQ(ascii_lower(c.text), c.lowered) << c.text;
  }
}

using Words = std::vector<std::string_view>;

TEST(Trim, RemovesUnicodeWhiteSpaceAtBothEnds) {
  EXPECT_EQ(trim(" \t\r\n a b \n"), "a b");
  EXPECT_EQ(trim("\xc2\xa0\xe3\x80\x80word\xe2\x80\xa8"), "word");  // NBSP, ideographic, LS
  EXPECT_EQ(trim(" \n\t "), "");
  EXPECT_EQ(trim(""), "");
  EXPECT_EQ(trim(" \xff "), "\xff");                // a stray byte is text
  EXPECT_EQ(trim("\xe2\x80\x8b"), "\xe2\x80\x8b");  // a zero-width space is not white space
}

TEST(SplitWhiteSpace, RunsOfWhiteSpaceSeparateWords) {
  EXPECT_EQ(split_white_space("  aaa bbb\t\n ccc  "), (Words{"aaa", "bbb", "ccc"}));
  // A non-breaking space splits words like a space does, while other multi-byte characters stay
  // inside the words.
  EXPECT_EQ(split_white_space("d\xc3\xa9j\xc3\xa0\xc2\xa0vu"), (Words{"d\xc3\xa9j\xc3\xa0", "vu"}));
  EXPECT_EQ(split_white_space(" \r\n"), Words{});
  EXPECT_EQ(split_white_space("one"), Words{"one"});
}

TEST(CharCount, CountsScalarValuesNotBytes) {
  EXPECT_EQ(char_count(""), 0u);
  EXPECT_EQ(char_count("abc"), 3u);
  EXPECT_EQ(char_count("\xc3\xa9t\xc3\xa9\xf0\x9f\x99\x82"), 4u);
  // A byte that is not UTF-8 counts as one character.
  EXPECT_EQ(char_count("a\xff"), 2u);
  // The cut falls after the third character and keeps each multi-byte character whole. Asking for
  // more characters than there are returns the whole text, and asking for 0 returns nothing.
  EXPECT_EQ(first_chars("\xc3\xa9t\xc3\xa9\xf0\x9f\x99\x82", 3), "\xc3\xa9t\xc3\xa9");
  EXPECT_EQ(first_chars("ab", 5), "ab");
  EXPECT_EQ(first_chars("ab", 0), "");
}

TEST(Visible, ControlCharactersAreWrittenOut) {
  struct Case {
    std::string text;
    std::string shown;
    bool control;
  };
  const std::vector<Case> cases = {
      {"plain, caf\xc3\xa9 \xf0\x9f\x99\x82 \\e \xc2\xa0",
       "plain, caf\xc3\xa9 \xf0\x9f\x99\x82 \\e \xc2\xa0", false},
      {"a\x1b]0;PWNED\x07\x1b[2J", "a\\e]0;PWNED\\x07\\e[2J", true},
      {std::string("n\0l\tt\nl\rr", 9), "n\\0l\\tt\\nl\\rr", true},
      {"\x01\x1f\x7f", "\\x01\\x1f\\x7f", true},
      // C1 controls as characters.
      {"\xc2\x9b"
       "2J\xc2\x85",
       "\\u{9b}2J\\u{85}", true},
      // Marks that reorder or join what is around them without showing themselves; the
      // characters beside their ranges show as they are.
      {"a\u200bb \u202euser\u202c \u2066x\u2069 \u200e\u200f\u200c\u200d\u202a\ufeff",
       "a\\u{200b}b \\u{202e}user\\u{202c} \\u{2066}x\\u{2069} "
       "\\u{200e}\\u{200f}\\u{200c}\\u{200d}\\u{202a}\\u{feff}",
       false},
      {"\u200a\u2010\u2029\u202f\u2065\u206a\ufefe", "\u200a\u2010\u2029\u202f\u2065\u206a\ufefe",
       false},
      // The first and the last of them, each alone.
      {"\xc2\x80", "\\u{80}", true},
      {"\xc2\x9f", "\\u{9f}", true},
      // Bytes that are not UTF-8 (an 8-bit CSI among them) are shown too.
      {"\x9b"
       "2J\xff",
       "\\x9b2J\\xff", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(visible(c.text), c.shown) << c.shown;
    EXPECT_EQ(has_control(c.text), c.control) << c.shown;
  }
}

TEST(Visible, LinesKeepTheirLineFeedsAndTabs) {
  // Line feeds and tabs pass through, but a return still shows, so a CRLF ending reads as \r
  // followed by a new line.
  EXPECT_EQ(visible_lines("a\x1b[1m\nb\r\n\n\tc\x07"), "a\\e[1m\nb\\r\n\n\tc\\x07");
  EXPECT_EQ(visible_lines(""), "");
}

}  // namespace
}  // namespace fennowick::utils::text
