/*
 * Drives the gitignore helpers against real files in a temporary directory and checks the exact
 * text of .gitignore after each call. write_region takes absolute deployed paths and a root, keeps
 * only paths inside the root, lists a directory as one "dir/" entry when everything under it is
 * deployed, and writes the sorted entries between whole-line start and end markers; remove_region
 * drops those marker blocks. The parameter tables pin the line-level rules, and the standalone
 * tests cover repeated runs, links, paths outside the root, read errors and the collapse helpers.
 * A hard link named "watch" shows whether a call replaced the file.
 */
#include "utils/gitignore.hpp"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/captured_log.hpp"
#include "support/errors.hpp"
#include "support/links.hpp"
#include "support/temp_dir.hpp"
#include "support/wine.hpp"
#include "utils/path.hpp"

namespace fennowick::utils::gitignore {
namespace {

// The block of `root`'s .gitignore, written through a gate of that root.
void write_region(const std::vector<path>& deployed, const path& root) {
  // Each call builds a fresh gate bounded at root, so a test names only the paths and the root;
  // note the argument order is the reverse of the library call's.
  gitignore::write_region(gate::Gate(gate::Bounds{.root = root}), deployed);
}

void remove_region(const path& root) {
  gitignore::remove_region(gate::Gate(gate::Bounds{.root = root}));
}

// The block for a lone x.json, without its final line break, so each case adds the ending it
// expects, "\n" or "\r\n".
constexpr const char* BLOCK_X = "#region fennowick\nx.json\n#endregion fennowick";

// Paths are relative to the temp dir; only deployed reaches write_region, while user files and
// empty_dirs decide whether a directory counts as fully deployed and may collapse.
struct Tree {
  std::vector<std::string> user_files;
  std::vector<std::string> deployed;
  std::vector<std::string> empty_dirs{};
};

void build(const test::TempDir& dir, const Tree& tree) {
  for (const auto& file : tree.user_files)
    dir.write(file, "user");
  for (const auto& file : tree.deployed)
    dir.write(file, "deployed");
  for (const auto& empty : tree.empty_dirs)
    dir.mkdir(empty);
}

// write_region takes absolute paths, so each relative name is joined to the temp dir.
std::vector<path> absolute(const test::TempDir& dir, const std::vector<std::string>& relative) {
  std::vector<path> out;
  for (const auto& p : relative)
    out.push_back(dir.path() / p);
  return out;
}

// A before of nullopt leaves no .gitignore at all, while "" creates an empty one; after is the
// whole file text expected.
struct WriteCase {
  const char* name;
  std::optional<std::string> before;
  Tree tree;
  std::string after;
};

class WriteRegion : public testing::TestWithParam<WriteCase> {};

TEST_P(WriteRegion, RewritesTheBlockAndKeepsTheUsersLines) {
  const auto& c = GetParam();
  test::TempDir dir;
  build(dir, c.tree);
  if (c.before) dir.write(".gitignore", *c.before);
  write_region(absolute(dir, c.tree.deployed), dir.path());
  EXPECT_EQ(test::read_file(dir.path() / ".gitignore"), c.after);
}

// The cases show the rules: an appended block follows one empty line; entries sort by bytes, so
// "B.md" precedes "out/a.md"; a directory collapses only while no user file and no empty
// subdirectory sits under it, climbing as far as that holds; an old block is replaced where it
// stood; markers count only as whole lines, a trailing "\r" allowed; an unclosed start line is
// dropped; and "#", "*", "?", "[" and trailing spaces are backslash-escaped so each entry matches
// only its own file.
INSTANTIATE_TEST_SUITE_P(
    Cases, WriteRegion,
    testing::Values(
        WriteCase{"AppendedAfterAnEmptyLine",
                  "node_modules",
                  {{".mycode/user.txt"}, {".mycode/a.md", "x.json"}},
                  "node_modules\n\n#region fennowick\n.mycode/a.md\nx.json\n"
                  "#endregion fennowick\n"},
        WriteCase{"MissingFileIsCreated",
                  std::nullopt,
                  {{}, {"x.json"}},
                  std::string("\n") + BLOCK_X + "\n"},
        WriteCase{"FullyDeployedDirectoryListedOnce",
                  "",
                  {{".mycode/config.toml"}, {".mycode/commands/a.md", ".mycode/commands/b.md"}},
                  "\n#region fennowick\n.mycode/commands/\n#endregion fennowick\n"},
        WriteCase{"FullyDeployedParentsClimbToTheTop",
                  "",
                  {{},
                   {".mycode/commands/a.md", ".mycode/skills/s/SKILL.md", ".mycode/skills/s/x.py",
                    ".mycode/top.md", "other/b.md"}},
                  "\n#region fennowick\n.mycode/\nother/\n#endregion fennowick\n"},
        WriteCase{"EmptySubdirectoryStopsTheClimb",
                  "",
                  {{}, {".mycode/commands/a.md", ".mycode/top.md"}, {".mycode/empty"}},
                  "\n#region fennowick\n.mycode/commands/\n.mycode/top.md\n"
                  "#endregion fennowick\n"},
        WriteCase{"UsersFileKeepsTheDirectoryOpen",
                  "",
                  {{"out/mine.md"}, {"out/b.md", "out/a.md", "B.md"}},
                  "\n#region fennowick\nB.md\nout/a.md\nout/b.md\n#endregion fennowick\n"},
        WriteCase{"OldBlockReplacedAndOneEmptyLineBeforeItDropped",
                  "a\n\n\n#region fennowick\nold\n#endregion fennowick\nb\n",
                  {{}, {"x.json"}},
                  std::string("a\n\n") + BLOCK_X + "\nb\n"},
        WriteCase{"BlockAtTheStartGetsAnEmptyFirstLine",
                  "#region fennowick\nold\n#endregion fennowick\nafter",
                  {{}, {"x.json"}},
                  std::string("\n") + BLOCK_X + "\nafter"},
        WriteCase{"MarkerTextInsideLinesIsTheUsers",
                  "a #region fennowick\nold\n#endregion fennowick tail\n",
                  {{}, {"x.json"}},
                  std::string("a #region fennowick\nold\n#endregion fennowick tail\n\n") + BLOCK_X +
                      "\n"},
        WriteCase{"MarkerTextInsideALineBeforeTheBlockKeepsTheLinesAfterIt",
                  "##region fennowickregion fennowick\nmine\n#region fennowick\nold\n"
                  "#endregion fennowick\n",
                  {{}, {"x.json"}},
                  std::string("##region fennowickregion fennowick\nmine\n") + BLOCK_X + "\n"},
        WriteCase{"CrlfMarkerLinesAreMarkers",
                  "a\r\n#region fennowick\r\nold\r\n#endregion fennowick\r\nb\r\n",
                  {{}, {"x.json"}},
                  std::string("a\r\n") + BLOCK_X + "\r\nb\r\n"},
#ifndef _WIN32  // Windows names hold no "*" or "?" and end in no space.
        WriteCase{"EntriesMatchOnlyThemselves",
                  "",
                  {{".alpha/mine.md"},
                   {".alpha/*.md", ".alpha/[ab]?.md", ".alpha/!keep", "#notes", "trailing  "}},
                  "\n#region fennowick\n\\#notes\n.alpha/!keep\n.alpha/\\*.md\n"
                  ".alpha/\\[ab]\\?.md\ntrailing\\ \\ \n#endregion fennowick\n"},
#endif
        WriteCase{"StartWithoutEndIsDroppedBeforeTheNewBlock",
                  "a\n#region fennowick\nb\n#region fennowick\r\nc",
                  {{}, {"x.json"}},
                  std::string("a\nb\nc\n\n") + BLOCK_X + "\n"},
        WriteCase{"StartMarkerTextInsideALineStays",
                  "a #region fennowick\nb\n",
                  {{}, {"x.json"}},
                  std::string("a #region fennowick\nb\n\n") + BLOCK_X + "\n"}),
    [](const testing::TestParamInfo<WriteCase>& info) { return info.param.name; });

TEST(WriteRegionLinks, LinksCountAsFilesEvenWhenTheyPointAtDirectories) {
  FENNOWICK_SKIP_WITHOUT_LINKS();
  test::TempDir dir;
  const auto source = dir.mkdir(".fennowick/skills/s");
  std::filesystem::create_directories(dir.path() / ".agent" / "skills");
  test::make_link(source, dir.path() / ".agent" / "skills" / "s");
  dir.write(".agent/skills/mine.md", "user");
  write_region({dir.path() / ".agent/skills/s"}, dir.path());
  EXPECT_EQ(test::read_file(dir.path() / ".gitignore"),
            "\n#region fennowick\n.agent/skills/s\n#endregion fennowick\n");
  std::filesystem::remove(dir.path() / ".agent/skills/mine.md");
  write_region({dir.path() / ".agent/skills/s"}, dir.path());
  EXPECT_EQ(test::read_file(dir.path() / ".gitignore"),
            "\n#region fennowick\n.agent/\n#endregion fennowick\n");
}

// A second hard link to the file, "watch" beside it, shows whether it was replaced: a rewrite
// gives the name a new file and leaves the link with the old one.
bool rewritten(const path& file) {
  return !std::filesystem::equivalent(file, file.parent_path() / "watch");
}

// The old link goes first because create_hard_link fails when the name exists; calling this before
// each write makes rewritten() compare with the file as it was just before that call.
void watch(const path& file, const path& link) {
  std::filesystem::remove(link);
  std::filesystem::create_hard_link(file, link);
}

// The first run appends after an empty line; the second drops one empty line before the old block
// and writes the block in its place, giving settled; the third finds nothing to change and leaves
// the file untouched.
TEST(WriteRegionRuns, ConvergeAndThenWriteNothing) {
  test::TempDir dir;
  const auto file = dir.write(".gitignore", "node_modules");
  dir.write("x.json", "{}");
  // x.json appears twice and one path lies outside the root, yet the block holds a single x.json
  // line.
  const std::vector<path> deployed{dir.path() / "x.json", dir.path() / "x.json", "/outside/y.json"};
  const std::string first = std::string("node_modules\n\n") + BLOCK_X + "\n";
  const std::string settled = std::string("node_modules\n") + BLOCK_X + "\n";

  write_region(deployed, dir.path());
  EXPECT_EQ(test::read_file(file), first);
  watch(file, dir.path() / "watch");
  write_region(deployed, dir.path());
  EXPECT_EQ(test::read_file(file), settled);
  EXPECT_TRUE(rewritten(file));
  watch(file, dir.path() / "watch");
  write_region(deployed, dir.path());
  EXPECT_EQ(test::read_file(file), settled);
  EXPECT_FALSE(rewritten(file));
}

// The first run drops the unclosed start line and appends after mine; the second replaces that
// closed block, so mine is never swallowed by the old start marker.
TEST(WriteRegionRuns, AnUnclosedStartNeverTakesTheUsersLinesLater) {
  test::TempDir dir;
  const auto file = dir.write(".gitignore", "a\n#region fennowick\nmine\n");
  dir.write("x.json", "{}");
  write_region({dir.path() / "x.json"}, dir.path());
  write_region({dir.path() / "x.json"}, dir.path());
  EXPECT_EQ(test::read_file(file), std::string("a\nmine\n") + BLOCK_X + "\n");
}

TEST(WriteRegionRuns, PathsOutsideTheRootAndLineBreaksAreLeftOut) {
  test::TempDir dir;
  const auto root = dir.mkdir("project");
  const auto file = dir.write("project/.gitignore", "a\n");
  dir.write("project/x.json", "{}");
  dir.write("project/in/b.md", "b");
  dir.write("project/in/mine.md", "mine");
  dir.write("outside/x.md", "theirs");
  // A name beyond ASCII comes out of the dots as it went in.
  dir.write(utils::path::from_utf8("project/th\xc3\xa9/c.md"), "c");
  dir.write(utils::path::from_utf8("project/th\xc3\xa9/mine.md"), "mine");
  const auto warnings = test::warnings_of([&] {
    // Both routes to outside/x.md resolve beyond the root and are dropped silently; the "./" names
    // are normalised; "in/.." is the root itself and gives no entry; only the name with line
    // breaks earns a warning, its breaks shown escaped. in/ and the non-ASCII directory stay open
    // because each holds a user's mine.md.
    write_region({root / "../outside/x.md", root / "in/../../outside/x.md", root / "x.json",
                  root / "in/./b.md", root / "in/..", root / "x\n*\n!keep",
                  root / utils::path::from_utf8("th\xc3\xa9/./c.md")},
                 root);
  });
  EXPECT_EQ(test::read_file(file),
            "a\n\n#region fennowick\nin/b.md\nth\xc3\xa9/c.md\nx.json\n"
            "#endregion fennowick\n");
  EXPECT_EQ(warnings, std::vector<std::string>{
                          "Leaving x\\n*\\n!keep out of .gitignore: its path holds a line break"});
}

// Once no path falls inside the root the block is removed, and a later empty call leaves the file
// as it is.
TEST(WriteRegionRuns, NothingInsideTheRootRemovesTheBlock) {
  test::TempDir dir;
  const auto file = dir.write(".gitignore", std::string("a\n") + BLOCK_X + "\n");
  write_region({"/outside/y.json"}, dir.path());
  EXPECT_EQ(test::read_file(file), "a\n");
  write_region({}, dir.path());
  EXPECT_EQ(test::read_file(file), "a\n");
}

struct RemoveCase {
  const char* name;
  std::string before;
  std::string after;
};

class RemoveRegion : public testing::TestWithParam<RemoveCase> {};

// The file is replaced only when its text changes, so rewritten() must match whether before and
// after differ.
TEST_P(RemoveRegion, DropsTheBlockAndTrailingEmptyLines) {
  const auto& c = GetParam();
  test::TempDir dir;
  const auto file = dir.write(".gitignore", c.before);
  watch(file, dir.path() / "watch");
  remove_region(dir.path());
  EXPECT_EQ(test::read_file(file), c.after);
  EXPECT_EQ(rewritten(file), c.before != c.after);
}

// Trailing empty lines after a removed block go too; a rewrite turns CRLF into LF; an end marker
// before any start is the user's text; an unclosed start loses only its own line; and a last line
// without a break gains one whenever the file is rewritten.
INSTANTIATE_TEST_SUITE_P(
    Cases, RemoveRegion,
    testing::Values(
        RemoveCase{"BlockThenEmptyLine", std::string("a\n") + BLOCK_X + "\n\n", "a\n"},
        RemoveCase{"OnlyTheBlock", std::string(BLOCK_X) + "\n", ""},
        RemoveCase{"CrlfLinesComeBackWithLf",
                   "a\r\n#region fennowick\r\nx.json\r\n#endregion fennowick\r\nb\r\n", "a\nb\n"},
        RemoveCase{"NoStartMarkerNeverWrites", "a\n\n\n", "a\n\n\n"},
        RemoveCase{"MarkerInsideALineIsNotABlock", "a #region fennowick\n\n",
                   "a #region fennowick\n\n"},
        RemoveCase{"TwoBlocks", std::string("a\n") + BLOCK_X + "\nb\n" + BLOCK_X + "\nc",
                   "a\nb\nc\n"},
        RemoveCase{"StartWithoutEndDropsOnlyItsLine", "a\n#region fennowick\nb\n\nc\n",
                   "a\nb\n\nc\n"},
        RemoveCase{"EndOnlyBeforeTheStart", "#endregion fennowick\na\n#region fennowick\nb",
                   "#endregion fennowick\na\nb\n"},
        RemoveCase{"ClosedBlockThenUnclosedStart",
                   std::string("a\n") + BLOCK_X + "\nb\n#region fennowick\nc\n", "a\nb\nc\n"}),
    [](const testing::TestParamInfo<RemoveCase>& info) { return info.param.name; });

// Removing from a root without .gitignore must not create an empty file.
TEST(RemoveRegionFile, MissingFileStaysMissing) {
  test::TempDir dir;
  remove_region(dir.path());
  EXPECT_FALSE(std::filesystem::exists(dir.path() / ".gitignore"));
}

// A missing file reads as empty, but a directory named .gitignore fails both calls, and bytes that
// are not UTF-8 fail remove_region, each with the single cause shown.
TEST(ReadIfExists, MissingIsEmptyAndUnreadableIsAnError) {
  test::TempDir dir;
  EXPECT_EQ(read_if_exists(dir.path() / "none"), "");
  EXPECT_EQ(read_if_exists(dir.write("f", "text")), "text");
  dir.mkdir("folder/.gitignore");
  EXPECT_EQ(test::error_chain_of([&] { remove_region(dir.path() / "folder"); }),
            std::vector<std::string>{"Is a directory"});
  EXPECT_EQ(
      test::error_chain_of([&] { write_region({dir.path() / "folder/x"}, dir.path() / "folder"); }),
      std::vector<std::string>{"Is a directory"});
  dir.write("bad/.gitignore", "\xff");
  EXPECT_EQ(test::error_chain_of([&] { remove_region(dir.path() / "bad"); }),
            std::vector<std::string>{"stream did not contain valid UTF-8"});
}

// A link to a file outside the root and one to a file inside it are both refused: write_region
// reports one error naming the link, remove_region throws gate::Refused, and neither target's text
// changes.
TEST(WriteRegion, NeverWritesThroughALinkAtGitignore) {
  FENNOWICK_SKIP_WITHOUT_LINKS();
  test::TempDir dir;
  const path root = dir.mkdir("ws");
  const path outside = dir.write("outside", "theirs\n");
  const path source = dir.write("ws/.fennowick/.agentignore", "secret\n");
  for (const path& target : {outside, source}) {
    // The previous iteration's link is removed so make_link can create the next one at the same
    // name.
    std::filesystem::remove(root / ".gitignore");
    test::make_link(target, root / ".gitignore");
    const auto chain = test::error_chain_of([&] { write_region({root / "x.json"}, root); });
    ASSERT_EQ(chain.size(), 1U);
    EXPECT_NE(chain[0].find("never written through a link"), std::string::npos) << chain[0];
    EXPECT_THROW(remove_region(root), gate::Refused);
  }
  EXPECT_EQ(test::read_file(outside), "theirs\n");
  EXPECT_EQ(test::read_file(source), "secret\n");
}

TEST(CollapseEntries, UnlistableDirectoryIsNotCollapsedAndNothingGivesNothing) {
  test::TempDir dir;
  // No entries give no lines; a directory that cannot be listed keeps its files as separate,
  // sorted entries.
  EXPECT_TRUE(collapse_entries({}, dir.path()).empty());
  // "gone" does not exist, so it cannot be listed.
  EXPECT_EQ(collapse_entries({"gone/b", "gone/a", "top"}, dir.path()),
            (std::vector<std::string>{"gone/a", "gone/b", "top"}));
  // dir_fully_deployed records each answer in memo under the directory it checked, so the failed
  // listing is remembered as false.
  std::map<path, bool> memo;
  EXPECT_FALSE(dir_fully_deployed("gone", dir.path(), {"gone/a"}, memo));
  EXPECT_EQ(memo.at("gone"), false);
}

}  // namespace
}  // namespace fennowick::utils::gitignore
