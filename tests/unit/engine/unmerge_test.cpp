/*
 * Tests remove_merged, which takes a file's current text and the rendering once merged into it and
 * returns a Remainder: the text left, how many rendered entries were taken out, and whether
 * nothing of the user's is left. The format follows the path's extension: JSON, JSONC, TOML and
 * YAML (".yaml" or ".yml"). A parameterized suite per format checks that an entry goes only while
 * it still equals the rendered value. A round-trip test merges with utils::merge::merge_content,
 * then removes the same rendering and expects the user's text back exactly. A last test expects
 * remove_merged to fail with the same messages as the merge.
 */
#include "engine/unmerge.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/errors.hpp"
#include "utils/merge.hpp"

namespace fennowick::engine::unmerge {
namespace {

// One table row: `removed` counts the rendered entries taken out, and `empty` says nothing of the
// user's is left; `name` only labels the case.
struct RemovalCase {
  const char* name;
  const char* path;
  std::string existing;
  std::string rendered;
  std::string left;
  std::size_t removed;
  bool empty;
};

// Found by GoogleTest to print a parameter, so a failing case shows its name instead of a dump of
// its strings.
void PrintTo(const RemovalCase& c, std::ostream* os) {
  *os << c.name;
}

class RemoveMerged : public ::testing::TestWithParam<RemovalCase> {};

TEST_P(RemoveMerged, TakesOutWhatStillHoldsTheRenderedValue) {
  const RemovalCase& c = GetParam();
  const Remainder rest = remove_merged(c.path, c.existing, c.rendered);
  EXPECT_EQ(rest.text, c.left);
  EXPECT_EQ(rest.removed, c.removed);
  EXPECT_EQ(rest.empty, c.empty);
}

// Serves as the rendering and as part of the existing text, so the first case has one entry equal
// to it.
const std::string servers = R"({"mcpServers": {"a": {"command": "x"}}})";

// When an entry comes out, JSON is written anew with two-space indents, as in "{\n  \"user\":
// 1\n}". When nothing comes out, the text is returned byte for byte. Values compare by type, so 1
// is not 1.0, but members of an object compare in any order.
INSTANTIATE_TEST_SUITE_P(
    Json, RemoveMerged,
    ::testing::Values(
        RemovalCase{"the user's keys stay", "settings.json",
                    R"({"user": 1, "mcpServers": {"a": {"command": "x"}}})", servers,
                    "{\n  \"user\": 1\n}", 1, false},
        RemovalCase{"a value changed since stays", "settings.json",
                    R"({"user": 1, "mcpServers": {"a": {"command": "y"}}})", servers,
                    R"({"user": 1, "mcpServers": {"a": {"command": "y"}}})", 0, false},
        RemovalCase{"only the rendering", "settings.json", servers, servers, "{}", 1, true},
        RemovalCase{"1 is not 1.0", "a.json", R"({"n": 1.0})", R"({"n": 1})", R"({"n": 1.0})", 0,
                    false},
        RemovalCase{"an object is equal in any order", "a.json", R"({"o": {"x": 1, "y": 2}})",
                    R"({"o": {"y": 2, "x": 1}})", "{}", 1, true}));

// JSONC keeps the user's comments and removes only the entry's line and its comma. A comment left
// alone still counts as the user's, so `empty` is false; a bare "{\n}" is empty.
INSTANTIATE_TEST_SUITE_P(
    Jsonc, RemoveMerged,
    ::testing::Values(RemovalCase{"comments and the user's keys stay", "settings.jsonc",
                                  "{\n  // mine\n  \"user\": 1,\n  \"mcp\": {\"a\": 1}\n}\n",
                                  R"({"mcp": {"a": 1}})", "{\n  // mine\n  \"user\": 1\n}\n", 1,
                                  false},
                      RemovalCase{"a comment is the user's", "settings.jsonc",
                                  "// note\n{\n  \"mcp\": 1\n}", R"({"mcp": 1})", "// note\n{\n}",
                                  1, false},
                      RemovalCase{"only the rendering", "settings.jsonc", "{\n  \"mcp\": 1\n}",
                                  R"({"mcp": 1})", "{\n}", 1, true},
                      RemovalCase{"a changed value stays", "settings.jsonc", "{\"mcp\": 2}",
                                  R"({"mcp": 1})", "{\"mcp\": 2}", 0, false}));

// In the first case the blank line before the removed table goes too. In the second, "# generated"
// stays in the text, yet `empty` is true because that comment belongs to the rendering.
INSTANTIATE_TEST_SUITE_P(
    Toml, RemoveMerged,
    ::testing::Values(
        RemovalCase{"the user's entries and comments stay", "config.toml",
                    "# mine\nmodel = \"x\"\n\n[mcp_servers.a]\ncommand = \"c\"\n",
                    "[mcp_servers.a]\ncommand = \"c\"\n", "# mine\nmodel = \"x\"\n", 1, false},
        RemovalCase{"comments of the rendering go with it", "config.toml",
                    "# generated\n[mcp_servers.a]\ncommand = \"c\"\n",
                    "# generated\n[mcp_servers.a]\ncommand = \"c\"\n", "# generated\n", 1, true},
        RemovalCase{"a changed value stays", "config.toml", "[mcp_servers.a]\ncommand = \"d\"\n",
                    "[mcp_servers.a]\ncommand = \"c\"\n", "[mcp_servers.a]\ncommand = \"d\"\n", 0,
                    false},
        RemovalCase{"1 is not 1.0", "config.toml", "n = 1.0\n", "n = 1\n", "n = 1.0\n", 0, false}));

// A lone "---" left behind still counts as empty. Flow-style input is written out in block style,
// so "{user: 1, mcp: {a: 1}}" becomes "user: 1\n".
INSTANTIATE_TEST_SUITE_P(
    Yaml, RemoveMerged,
    ::testing::Values(RemovalCase{"the user's entries and comments stay", "settings.yaml",
                                  "# mine\nuser: 1\nmcp:\n  a: 1\n", "mcp:\n  a: 1\n",
                                  "# mine\nuser: 1\n", 1, false},
                      RemovalCase{"only the rendering", "settings.yml", "---\nmcp:\n  a: 1\n",
                                  "mcp:\n  a: 1\n", "---\n", 1, true},
                      RemovalCase{"flow style is written anew", "settings.yaml",
                                  "{user: 1, mcp: {a: 1}}", "mcp:\n  a: 1\n", "user: 1\n", 1,
                                  false},
                      RemovalCase{"a changed value stays", "settings.yaml", "mcp: 2\n", "mcp: 1\n",
                                  "mcp: 2\n", 0, false}));

// What the merge put into the user's file comes out again, and the file is as it was.
TEST(RemoveMerged, UndoesAMergeOfNewKeys) {
  struct Case {
    const char* path;
    const char* users;
    const char* rendered;
  };
  for (const Case& c : {
           Case{"settings.jsonc", "{\n  // mine\n  \"user\": [1, 2]\n}\n",
                "{\"mcp\": {\"a\": {\"args\": [\"x\"]}}, \"b\": true}"},
           Case{"config.toml", "# mine\nuser = 1\n\n[tools]\nx = \"y\"\n",
                "[mcp_servers.a]\nargs = [\"x\"]\n"},
           Case{"settings.yaml", "# mine\nuser:\n  - 1\n  - 2\n", "mcp:\n  a:\n    args: [x]\n"},
       }) {
    // Merges first, so the removal is checked as the exact inverse of what the merge added,
    // including nested arrays and, in TOML, a table that sits beside the user's own.
    const std::string merged = utils::merge::merge_content(c.path, c.users, c.rendered);
    const Remainder rest = remove_merged(c.path, merged, c.rendered);
    // The merged text is streamed on failure, so one can see what the merge wrote.
    EXPECT_EQ(rest.text, c.users) << c.path << "\n" << merged;
    // Each user's text has entries of its own, so the remainder must never be reported empty.
    EXPECT_FALSE(rest.empty) << c.path;
  }
}

TEST(RemoveMerged, FailsAsTheMergeDoes) {
  struct Case {
    const char* path;
    const char* existing;
    const char* rendered;
    std::vector<std::string> chain;
  };
  for (const Case& c : {
           // The whole error chain must match: an unknown extension, a JSON array at the top, an
           // empty YAML text that is no mapping, and a JSONC text holding only a comment.
           Case{"notes.md", "x", "y", {"unsupported merge format for notes.md"}},
           Case{"a.json", "[1]", "{}", {"top-level JSON merge requires objects"}},
           Case{"a.yaml", "", "a: 1\n", {"top-level YAML merge requires mappings"}},
           Case{"a.jsonc", "// only\n", "{}", {"top-level JSONC merge requires objects"}},
       }) {
    EXPECT_EQ(test::error_chain_of([&] { remove_merged(c.path, c.existing, c.rendered); }), c.chain)
        << c.path;
  }
  // Only the outermost message is checked here, since the parser's own detail follows it in the
  // chain.
  EXPECT_EQ(test::error_chain_of([&] { remove_merged("a.toml", "x = ", "a = 1"); }).front(),
            "failed to parse existing TOML");
  EXPECT_EQ(test::error_chain_of([&] { remove_merged("a.json", "{", "{}"); }).front(),
            "failed to parse existing JSON");
}

}  // namespace
}  // namespace fennowick::engine::unmerge
