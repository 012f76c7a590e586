/*
 * Tests merge_content, which folds a rendered text into a file's existing text. The format comes
 * from merge_format, which reads the path's extension. Failures are checked through their error
 * chain: the outermost message first, then an inner cause where a reader or writer failed. The
 * nesting tests put one array depth through all four formats. They show that each format merges at
 * nesting::max_depth and refuses anything deeper with the same words. The MergeContent cases pin
 * the exact JSON text produced, including the cases where the existing text comes back unchanged.
 */
#include "utils/merge.hpp"

#include <gtest/gtest.h>
#include <jsonc/document.hpp>

#include "support/errors.hpp"
#include "unit/utils/merge_case.hpp"
#include "utils/merge_formats.hpp"
#include "utils/nesting.hpp"

namespace fennowick::utils::merge {
namespace {

// The error chain of a failed merge, outermost first; empty when it succeeds.
std::vector<std::string> failure_of(const char* path, std::string_view existing,
                                    std::string_view rendered) {
  // The merged text is thrown away, so an empty chain is the only sign that the merge succeeded.
  return test::error_chain_of([&] { merge_content(path, existing, rendered); });
}

// A format of nullopt means merge_format refuses the path.
struct FormatCase {
  const char* path;
  std::optional<MergeFormat> format;
};

class MergeFormatChoice : public ::testing::TestWithParam<FormatCase> {};

TEST_P(MergeFormatChoice, FollowsTheFileNameExtension) {
  EXPECT_EQ(merge_format(GetParam().path), GetParam().format) << GetParam().path;
}

// Extensions match without regard to case (JSONC, Yaml), and only the last one counts, so
// a.json.bak has none. A trailing / or /. is passed over, so dir/settings.json/ is still JSON. A
// name that is only a dot plus the extension, such as .toml or dir/.json, has no extension, yet
// ..json does. The names a., dir/.., / and the empty path have none.
INSTANTIATE_TEST_SUITE_P(
    MergeNames, MergeFormatChoice,
    ::testing::Values(FormatCase{"settings.json", MergeFormat::Json},
                      FormatCase{"a.b.JSONC", MergeFormat::Jsonc},
                      FormatCase{"config.yml", MergeFormat::Yaml},
                      FormatCase{"dir/sub/rules.Yaml", MergeFormat::Yaml},
                      FormatCase{"/abs/pyproject.toml", MergeFormat::Toml},
                      FormatCase{"..json", MergeFormat::Json},
                      FormatCase{"dir/settings.json/", MergeFormat::Json},
                      FormatCase{"dir/settings.json/.", MergeFormat::Json},
                      FormatCase{"Makefile", std::nullopt}, FormatCase{".toml", std::nullopt},
                      FormatCase{"dir/.json", std::nullopt}, FormatCase{"a.", std::nullopt},
                      FormatCase{"a.json.bak", std::nullopt}, FormatCase{"a.txt", std::nullopt},
                      FormatCase{"dir/..", std::nullopt}, FormatCase{"/", std::nullopt},
                      FormatCase{"", std::nullopt}));

// A reader's cause names the position of the fault.
enum class Cause { none, reader, writer };

// Holds the expected outermost message and what, if anything, must stand inside it.
struct FailureCase {
  const char* path;
  const char* existing;
  const char* rendered;
  const char* message;
  // With none, the chain is this message alone; with reader or writer, exactly one inner entry
  // follows it.
  Cause cause;
};

class MergeFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(MergeFailure, ReportsTheFaultOutermost) {
  const FailureCase& c = GetParam();
  const std::vector<std::string> chain = failure_of(c.path, c.existing, c.rendered);
  // Stops here so that front() is never read from an empty chain.
  ASSERT_FALSE(chain.empty()) << "merge succeeded";
  EXPECT_EQ(chain.front(), c.message);
  if (c.cause == Cause::none) {
    EXPECT_EQ(chain.size(), 1u);
  } else {
    ASSERT_EQ(chain.size(), 2u);
    if (c.cause == Cause::reader) {
      // Only a reader's inner message is checked, and only for the word line; a writer's inner
      // text is not checked.
      EXPECT_NE(chain.back().find("line"), std::string::npos) << chain.back();
    }
  }
}

// A comment or a trailing comma fails under .json, and a rendered text with a comment fails even
// for .jsonc. An existing JSONC file that is empty or holds only a comment counts as not an
// object. A duplicate TOML key is a parse failure. A YAML plain scalar such as just text parses
// but is not a mapping. A rendered YAML value that is not UTF-8 parses and fails only when
// written, which gives a writer cause.
INSTANTIATE_TEST_SUITE_P(
    MergeTable, MergeFailure,
    ::testing::Values(
        FailureCase{"notes.txt", "{}", "{}", "unsupported merge format for notes.txt", Cause::none},
        FailureCase{"dir/Makefile", "", "", "unsupported merge format for dir/Makefile",
                    Cause::none},
        FailureCase{"a.json", "{", "{}", "failed to parse existing JSON", Cause::reader},
        FailureCase{"a.json", "{\"a\": 1 // c\n}", "{}", "failed to parse existing JSON",
                    Cause::reader},
        FailureCase{"a.json", "[1]", "{", "failed to parse rendered JSON", Cause::reader},
        FailureCase{"a.json", "{}", "{\"a\": 1,}", "failed to parse rendered JSON", Cause::reader},
        FailureCase{"a.json", "[1, 2]", "{}", "top-level JSON merge requires objects", Cause::none},
        FailureCase{"a.json", "{}", "3", "top-level JSON merge requires objects", Cause::none},
        FailureCase{"a.jsonc", "{}", "{\"a\": 1 // c\n}", "failed to parse rendered JSON",
                    Cause::reader},
        // The rendered text is checked before the existing one is read.
        FailureCase{"a.jsonc", "{", "[1]", "top-level JSONC merge requires objects", Cause::none},
        FailureCase{"a.jsonc", "// only a comment\n", "{}",
                    "top-level JSONC merge requires objects", Cause::none},
        FailureCase{"a.jsonc", "", "{}", "top-level JSONC merge requires objects", Cause::none},
        FailureCase{"a.jsonc", "[1] // list", "{}", "top-level JSONC merge requires objects",
                    Cause::none},
        FailureCase{"a.toml", "a = ", "", "failed to parse existing TOML", Cause::reader},
        FailureCase{"a.toml", "", "x = 1\nx = 2\n", "failed to parse rendered TOML", Cause::reader},
        FailureCase{"a.yaml", "a: [", "b: 1", "failed to parse existing YAML", Cause::reader},
        FailureCase{"a.yml", "a: 1\n", "a: [\n", "failed to parse rendered YAML", Cause::reader},
        FailureCase{"a.yaml", "", "a: 1\n", "top-level YAML merge requires mappings", Cause::none},
        FailureCase{"a.yml", "a: 1\n", "- 1\n", "top-level YAML merge requires mappings",
                    Cause::none},
        FailureCase{"a.yaml", "b: 1\n", "a: \xff\n", "failed to serialize merged YAML",
                    Cause::writer},
        FailureCase{"a.YAML", "just text", "a: 1\n", "top-level YAML merge requires mappings",
                    Cause::none}));

// Unlike the JSON failures, an unreadable existing JSONC file yields a one-entry chain: the prefix
// and the JSONC parser's own message, joined by a colon and a space.
TEST(MergeFailureJsonc, UnparseableExistingCarriesTheParserMessage) {
  const std::string existing = "{\n  \"a\": 1,\n  \"b\": }\n";
  const std::string parser_message =
      test::error_message_of([&] { jsonc::Document::parse(existing); });
  // Without this check, a parser that accepted the text would leave an empty message, and the
  // comparison below would run against the bare prefix.
  ASSERT_FALSE(parser_message.empty());
  EXPECT_EQ(failure_of("a.jsonc", existing, "{\"a\": 2}"),
            std::vector<std::string>{"failed to parse existing JSONC: " + parser_message});
}

// A strict JSON reader never yields invalid UTF-8, so only a value built in
// memory reaches the JSON writer's failure.
TEST(MergeFailureWriter, UnwritableJsonIsReported) {
  const std::vector<std::string> chain = test::error_chain_of([&] {
    write_tree(json_format, "{}", nlohmann::ordered_json{{"key", "\xff"}}, {0});
  });
  // The chain has two entries: the outer message and the writer's own cause.
  ASSERT_EQ(chain.size(), 2u);
  EXPECT_EQ(chain.front(), "failed to serialize merged JSON");
}

// An existing file of each format whose deepest array stands at nesting level `depth`, the
// root object, table or mapping being level 1, and a rendered text that adds a key to it.
struct NestedFile {
  const char* path;
  std::string existing;
  const char* rendered;
};

// Wraps depth - 1 nested empty arrays in each format's root. For depth 3, arrays is [[]] and the
// JSON text is {"a": [[]]}: the root is at level 1 and the arrays at levels 2 and 3. depth must be
// at least 1.
std::vector<NestedFile> nested_files(std::size_t depth) {
  const std::string arrays = std::string(depth - 1, '[') + std::string(depth - 1, ']');
  return {{"a.json", "{\"a\": " + arrays + "}", "{\"b\": 1}"},
          {"a.jsonc", "{\"a\": " + arrays + "}", "{\"b\": 1}"},
          {"a.toml", "a = " + arrays + "\n", "b = 1\n"},
          {"a.yaml", "a: " + arrays + "\n", "b: 1\n"}};
}

TEST(MergeNesting, EveryFormatMergesUpToTheLimit) {
  // At the limit itself, every format must merge without throwing.
  for (const NestedFile& file : nested_files(nesting::max_depth)) {
    std::string merged;
    ASSERT_NO_THROW(merged = merge_content(file.path, file.existing, file.rendered)) << file.path;
    // The merged file reads back: merging the same again changes nothing it must not.
    EXPECT_NO_THROW(merge_content(file.path, merged, file.rendered)) << file.path << "\n" << merged;
  }
}

TEST(MergeNesting, EveryFormatRefusesTheSameDepthInWords) {
  // max_depth + 1 is the first depth refused; 100000 checks that far deeper input ends in the same
  // nesting message rather than in some other failure.
  for (const std::size_t depth : {nesting::max_depth + 1, std::size_t{100000}}) {
    for (const NestedFile& file : nested_files(depth)) {
      const std::vector<std::string> chain = failure_of(file.path, file.existing, file.rendered);
      ASSERT_FALSE(chain.empty()) << file.path << " merged at depth " << depth;
      // The innermost entry is checked, so a parse-failure message may wrap the nesting message;
      // the wording fixes the limit at 128.
      EXPECT_NE(chain.back().find("nesting deeper than 128 levels"), std::string::npos)
          << file.path << ": " << chain.back();
    }
  }
}

// Compares the whole merged text, byte for byte.
TEST_P(MergeContent, GivesTheMergedText) {
  const MergeCase& c = GetParam();
  EXPECT_EQ(merge_content(c.path, c.existing, c.rendered), c.merged);
}

// Mixed indentation (four spaces, then a tab) and an inline object both differ from the two-space
// layout of a rewrite, shown in the first case below. Getting this text back therefore shows it
// was returned untouched.
constexpr const char* kept_json = "{\n    \"o\": {\"x\": 1, \"y\": [1, 2.5]},\n\t\"s\": \"t\"\n}\n";

// The existing text is returned as it is when the rendered values equal the existing ones,
// whatever their key order or a spelling such as 1e0, and when nothing is rendered. Any change
// rewrites the whole document with a two-space indent and no final newline. Top-level keys keep
// the existing order, and new keys follow them. A rendered nested object replaces the old one
// whole, so b loses x. 1.0 differs from 1, the order within an array matters, and null replaces an
// object.
INSTANTIATE_TEST_SUITE_P(
    MergeJson, MergeContent,
    ::testing::Values(
        MergeCase{"settings.json", R"({"a": 1, "b": {"x": 1}})", R"({"b": {"y": 2}, "c": 3})",
                  "{\n  \"a\": 1,\n  \"b\": {\n    \"y\": 2\n  },\n  \"c\": 3\n}"},
        MergeCase{"settings.json", kept_json, R"({"s":"t","o":{"y":[1,2.5],"x":1}})", kept_json},
        MergeCase{"settings.json", kept_json, "{}", kept_json},
        MergeCase{"settings.json", "{\"a\": 1e0}\n", "{\"a\": 1e0}", "{\"a\": 1e0}\n"},
        MergeCase{"settings.json", R"({"n": 1, "m": 0})", R"({"n": 1.0})",
                  "{\n  \"n\": 1.0,\n  \"m\": 0\n}"},
        MergeCase{"settings.json", R"({"l": [1, 2]})", R"({"l": [2, 1]})",
                  "{\n  \"l\": [\n    2,\n    1\n  ]\n}"},
        MergeCase{"settings.json", R"({"a": {}})", R"({"a": null, "e": []})",
                  "{\n  \"a\": null,\n  \"e\": []\n}"}));

}  // namespace
}  // namespace fennowick::utils::merge
