/*
 * Covers the ignore feature, whose item is the list of pattern lines in .agentignore in the app
 * folder. split_patterns and join_patterns convert between the file text and its lines,
 * template_context places the lines under ignore.patterns, and load_ignore_patterns returns at
 * most one item.
 */
#include "core/features/ignore.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/errors.hpp"
#include "unit/core/features/workspace.hpp"

namespace fennowick::core::features::ignore {
namespace {

TEST(IgnorePatterns, SplitRule) {
  struct Case {
    const char* text;
    Patterns patterns;
  };
  // Text is split on LF, and a CR is removed only when it sits directly before an LF. Empty lines
  // are dropped, but whitespace-only lines and comments are kept verbatim, so a bare CR or a CR at
  // the end of the text stays in its line.
  const Case cases[] = {
      {"", {}},
      {"\n\n\n", {}},
      {"a\r\n\n# comment\n  b  \n", {"a", "# comment", "  b  "}},
      {"a\nb", {"a", "b"}},
      {"a\nb\r", {"a", "b\r"}},
      {"a\rb\n", {"a\rb"}},
      {"\r\n", {}},
      {"\r", {"\r"}},
      {"   \n\t\n", {"   ", "\t"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(split_patterns(c.text), c.patterns) << c.text;
}

TEST(IgnorePatterns, JoinEndsEveryPatternWithALineFeed) {
  EXPECT_EQ(join_patterns({"a", "b"}), "a\nb\n");
  EXPECT_EQ(join_patterns({}), "");
  // A CR inside a pattern survives joining and splitting, since only a CR directly before an LF is
  // removed.
  EXPECT_EQ(split_patterns(join_patterns({"x\ry", " y ", "#z"})), (Patterns{"x\ry", " y ", "#z"}));
}

TEST(IgnoreContext, PatternsInListOrder) {
  EXPECT_EQ(template_context({"b", "a"}).dump(), R"({"ignore":{"patterns":["b","a"]}})");
  EXPECT_EQ(template_context({}).dump(), R"({"ignore":{"patterns":[]}})");
}

TEST(IgnoreLoad, FileGivesOneItemInFileOrder) {
  test::Workspace workspace;
  // The CRLF after secret.txt is stripped, but the final CR has no LF after it and stays in last.
  workspace.write(".agentignore", "secret.txt\r\n\n# keep\n  spaced  \nlast\r");
  const auto items = load_ignore_patterns(workspace.app());
  ASSERT_EQ(items.size(), 1U);
  EXPECT_EQ(items[0], (Patterns{"secret.txt", "# keep", "  spaced  ", "last\r"}));
  EXPECT_EQ(template_context(items[0]).dump(),
            R"({"ignore":{"patterns":["secret.txt","# keep","  spaced  ","last\r"]}})");
}

TEST(IgnoreLoad, AbsentOrBlankFileGivesNoItem) {
  // None of these texts gives an item, even those whose lines split_patterns would keep, so the
  // load applies its own blank test. A missing file gives no item either.
  for (const char* text : {"", "\n\n\r\n", "  \n\t\n", "\xc2\xa0\n\xe3\x80\x80\n"}) {
    test::Workspace workspace;
    workspace.write(".agentignore", text);
    EXPECT_TRUE(load_ignore_patterns(workspace.app()).empty());
  }
  test::Workspace empty;
  EXPECT_TRUE(load_ignore_patterns(empty.app()).empty());
}

TEST(IgnoreLoad, DirectoryOrInvalidTextFailsWithTheFileSystemError) {
  test::Workspace directory;
  directory.mkdir(".agentignore");
  // A folder in the file's place is reported as a single system message; its wording is left
  // unchecked.
  EXPECT_EQ(test::error_chain_of([&] { load_ignore_patterns(directory.app()); }).size(), 1U);
  test::Workspace binary;
  // One invalid byte fails the whole file rather than dropping just its line.
  binary.write(".agentignore", "a\n\xff\n");
  EXPECT_EQ(test::error_chain_of([&] { load_ignore_patterns(binary.app()); }),
            std::vector<std::string>{"stream did not contain valid UTF-8"});
}

}  // namespace
}  // namespace fennowick::core::features::ignore
