/*
 * Tests the per-entry record that a merging deploy keeps for a structured settings file. merge
 * compares the top-level values of the existing file with those of the rendering and, given the
 * earlier record, returns the entries the deploy now owns. Each entry holds the hash of the merged
 * value and, when it replaced something, the text of the value it replaced. Values compare by
 * content across JSON, JSONC, YAML and TOML. to_text and from_text turn the record into text and
 * back, and reject text of any other shape.
 */
#include "engine/merge_changes.hpp"

#include <tuple>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace fennowick::engine::merge_changes {
namespace {

const std::filesystem::path JSON = "s.json";

// Hashes one top-level value the way merge does, so the expected changes can name the same hash.
std::string hash_of(std::string_view document, const std::string& key) {
  return value_hash(top_level_values(JSON, document).at(key));
}

struct MergeCase {
  const char* name;
  Changes prior;
  std::optional<std::string> existing;
  std::string rendered;
  Changes want;
};

TEST(MergeChanges, EarlierChangesStayWhileTheirEntriesHoldWhatWasMerged) {
  const std::string dark = hash_of(R"({"theme": "dark"})", "theme");
  const std::string one = hash_of(R"({"x": 1})", "x");
  // The record of "dark" merged over the user's "light": the merged value's hash and the earlier
  // value's text.
  const Change replaced{dark, "\"light\""};
  // An earlier change survives while the file still holds the merged value, even after the
  // rendering drops the entry. Once the user has changed it, say to "blue", the earlier text is
  // forgotten and "blue" becomes the replaced value.
  const std::vector<MergeCase> cases{
      {"nothing there: every entry is added",
       {},
       std::nullopt,
       R"({"theme": "dark"})",
       {{"theme", {dark, std::nullopt}}}},
      {"an equal entry is no change", {}, R"({"theme": "dark"})", R"({"theme": "dark"})", {}},
      {"a differing entry is replaced",
       {},
       R"({"theme": "light"})",
       R"({"theme": "dark"})",
       {{"theme", replaced}}},
      {"a second deploy keeps the first one's earlier value",
       {{"theme", replaced}},
       R"({"theme": "dark"})",
       R"({"theme": "dark", "x": 1})",
       {{"theme", replaced}, {"x", {one, std::nullopt}}}},
      {"an entry the rendering no longer sets stays the deploy's",
       {{"theme", replaced}},
       R"({"theme": "dark"})",
       R"({"x": 1})",
       {{"theme", replaced}, {"x", {one, std::nullopt}}}},
      {"an entry the user changed since is the user's",
       {{"theme", replaced}},
       R"({"theme": "blue"})",
       R"({"theme": "dark"})",
       {{"theme", {dark, "\"blue\""}}}},
      {"1.0 is not 1", {}, R"({"x": 1.0})", R"({"x": 1})", {{"x", {one, "1.0"}}}},
  };
  for (const MergeCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A missing file is passed as a null pointer, not as an empty string.
    EXPECT_EQ(merge(JSON, c.existing ? &*c.existing : nullptr, c.rendered, c.prior), c.want);
  }
}

// An empty set of changes means the reordered object counts as equal to the existing one, even
// when the existing file has comments or table syntax.
TEST(MergeChanges, MemberOrderIsNoChangeInAnyFormat) {
  for (const auto& [file, existing, rendered] :
       std::vector<std::tuple<std::filesystem::path, std::string, std::string>>{
           {"s.json", R"({"o": {"a": 1, "b": 2}})", R"({"o": {"b": 2, "a": 1}})"},
           {"s.jsonc", "{\n  // c\n  o: {a: 1, b: 2},\n}", R"({"o": {"b": 2, "a": 1}})"},
           {"s.yaml", "o:\n  a: 1\n  b: 2\n", "o: {b: 2, a: 1}\n"},
           {"s.toml", "[o]\na = 1\nb = 2\n", "o = {b = 2, a = 1}\n"}}) {
    SCOPED_TRACE(file.string());
    EXPECT_EQ(merge(file, &existing, rendered, {}), Changes{});
  }
}

TEST(MergeChanges, TheRecordTextReadsBackAndNothingElseDoes) {
  // The second key holds quotes and its earlier value spans lines, so the text must escape both to
  // read back equal.
  const Changes changes{{"a", {"h1", std::nullopt}}, {"b \"q\"", {"h2", "[b]\nx = 1\n"}}};
  EXPECT_EQ(from_text(to_text(changes)), changes);
  EXPECT_EQ(from_text(to_text({})), Changes{});
  // Rejected in turn: empty text, an array, a bare number, an entry missing "merged", a non-string
  // hash, a non-string "before", and truncated JSON.
  for (const char* text : {"", "[]", "{\"a\": 1}", "{\"a\": {}}", "{\"a\": {\"merged\": 1}}",
                           "{\"a\": {\"merged\": \"h\", \"before\": 2}}", "{"}) {
    EXPECT_EQ(from_text(text), std::nullopt) << text;
  }
}

}  // namespace
}  // namespace fennowick::engine::merge_changes
