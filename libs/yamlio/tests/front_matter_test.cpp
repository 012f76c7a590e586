/*
 * Checks split_front_matter, which takes a whole document and returns its YAML front matter as
 * optional data plus the body that follows it. The table fixes where the marker lines may stand
 * and how the body is cleaned up. The other tests check that YAML errors name lines and columns of
 * the whole text.
 */
#include "yamlio/front_matter.hpp"

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace {

using nlohmann::ordered_json;

// One case: a test name, the input, the expected data (nullopt when there is none) and the
// expected body.
struct SplitCase {
  std::string name;
  std::string text;
  std::optional<ordered_json> data;
  std::string body;
};

class Split : public testing::TestWithParam<SplitCase> {};

TEST_P(Split, FollowsTheFrontMatterRules) {
  yamlio::FrontMatter result = yamlio::split_front_matter(GetParam().text);
  EXPECT_EQ(result.data, GetParam().data);
  EXPECT_EQ(result.body, GetParam().body);
}

const ordered_json name_x = {{"name", "x"}};

// Only an opening line of exactly three dashes at the very start, followed by nothing but white
// space, starts front matter, and without a closing line the text comes back whole. Empty or blank
// front matter still splits off the body but gives no data, while comment-only front matter gives
// JSON null. In the body, CRLF becomes LF, a lone CR stays, leading line feeds go but leading
// blanks stay, and only the last line ending is dropped, so "a\n\n" gives "a\n".
INSTANTIATE_TEST_SUITE_P(
    Table, Split,
    testing::Values(
        SplitCase{"Basic", "---\nname: x\n---\nbody\n", name_x, "body"},
        SplitCase{"AtMostThreeCharacters", "---", std::nullopt, "---"},
        SplitCase{"FirstLineNotMarker", "--- \n", std::nullopt, "--- \n"},
        SplitCase{"BlankBeforeDashes", " ---\nname: x\n---\nb", std::nullopt,
                  " ---\nname: x\n---\nb"},
        SplitCase{"NoFrontMatterAtAll", "# Title\ntext\n", std::nullopt, "# Title\ntext\n"},
        SplitCase{"OpeningWithTrailingWhiteSpace", "---  \t\r\nname: x\n---\nb", name_x, "b"},
        SplitCase{"OpeningWithUnicodeSpace", "---\u3000\nname: x\n---\nb", name_x, "b"},
        SplitCase{"ClosingWithTrailingWhiteSpace", "---\nname: x\n--- \r\nb", name_x, "b"},
        SplitCase{"ClosingNotAtLineStart", "---\nname: x\n ---\nb", std::nullopt,
                  "---\nname: x\n ---\nb"},
        SplitCase{"NoClosingLine", "---\nname: x\n", std::nullopt, "---\nname: x\n"},
        SplitCase{"ClosingLineIsLastWithoutLineFeed", "---\nname: x\n---", name_x, ""},
        SplitCase{"EmptyFrontMatter", "---\n---\nbody", std::nullopt, "body"},
        SplitCase{"BlankFrontMatter", "---\n  \n\t\n---\nbody", std::nullopt, "body"},
        SplitCase{"CommentOnlyFrontMatterIsNull", "---\n# c\n---\nb", ordered_json(nullptr), "b"},
        SplitCase{"FrontMatterTrimmed", "---\n\n  name: x\n\n---\nb", name_x, "b"},
        SplitCase{"FirstClosingLineWins", "---\nname: x\n---\n---\nb", name_x, "---\nb"},
        SplitCase{"CrlfBody", "---\r\nname: x\r\n---\r\na\r\nb\r\n", name_x, "a\nb"},
        SplitCase{"LoneCarriageReturnKept", "---\nname: x\n---\na\rb\r", name_x, "a\rb\r"},
        SplitCase{"LeadingLineFeedsRemoved", "---\nname: x\n---\n\n\r\n\na\n", name_x, "a"},
        SplitCase{"LeadingBlanksKept", "---\nname: x\n---\n\n  a\n", name_x, "  a"},
        SplitCase{"InnerEmptyLinesKept", "---\nname: x\n---\na\n\n\nb\n", name_x, "a\n\n\nb"},
        SplitCase{"OnlyFinalLineEndingDropped", "---\nname: x\n---\na\n\n", name_x, "a\n"},
        SplitCase{"NoBody", "---\nname: x\n---\n", name_x, ""}),
    [](const auto& info) { return info.param.name; });

TEST(Split, ReportsInvalidYamlWithTheLineOfTheWholeText) {
  try {
    yamlio::split_front_matter("---\n\nname: x\nname: y\n---\nbody\n");
    FAIL();
  } catch (const yamlio::Error& e) {
    // 'name: y' is the fourth line of the whole text, after the opening marker, an empty line and
    // the first 'name'.
    EXPECT_STREQ(e.what(), "invalid YAML at line 4, column 1: duplicate mapping key 'name'");
  }
}

TEST(Split, CountsTheBytesOfAliasedStrings) {
  std::string yaml = "a: &a \"" + std::string(80000, 'x') + "\"\nb: [*a";
  for (int i = 1; i < 27000; ++i)
    yaml += ",*a";
  yaml += "]";
  try {
    yamlio::split_front_matter("---\n" + yaml + "\n---\nbody\n");
    FAIL() << "no error";
  } catch (const yamlio::Error& e) {
    const std::string message = e.what();
    // Column 29 is where the ninth alias starts: '*a' sits at column 5 and each ',*a' adds 3. Only
    // the start of the message is checked.
    EXPECT_TRUE(
        message.starts_with("invalid YAML at line 3, column 29: aliases expand to more than"))
        << message;
  }
}

TEST(Split, RefusesNestingBeyondTheLimitAtTheLineOfTheWholeText) {
  std::string yaml;
  for (std::size_t i = 0; i <= yamlio::max_depth; ++i)
    yaml += std::string(2 * i, ' ') + "k:\n";
  try {
    yamlio::split_front_matter("---\nname: x\n" + yaml + "---\nbody\n");
    FAIL() << "no error";
  } catch (const yamlio::Error& e) {
    EXPECT_STREQ(e.what(), "invalid YAML at line 131, column 257: nesting deeper than 128 levels");
  }
}

}  // namespace
