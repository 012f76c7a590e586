/*
 * Checks the path helpers. WorkspaceRoot takes the workspace from set or set_from_arg, or finds it
 * by searching upward from the current directory for the nearest directory that holds a .fennowick
 * directory. The first outcome, whether a found root or a discovery error, is kept, and later sets
 * are refused. Other tests pin relative_path's component-wise stripping, the checks that name why
 * a file name is unusable on any system or on Windows, and the UTF-8 conversions. CurrentDirScope
 * changes the process-wide current directory, which both discovery and relative arguments read.
 */
#include "utils/path.hpp"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/errors.hpp"
#include "support/temp_dir.hpp"

namespace fennowick::utils::path {
namespace {

// The current directory moved to `dir` for the life of the scope, and back after it.
class CurrentDirScope {
 public:
  // before_ is initialised before this body runs, so the old directory is saved before it changes.
  explicit CurrentDirScope(const path& dir) { std::filesystem::current_path(dir); }
  ~CurrentDirScope() { std::filesystem::current_path(before_); }
  // A copy would move back to the old directory a second time.
  CurrentDirScope(const CurrentDirScope&) = delete;
  CurrentDirScope& operator=(const CurrentDirScope&) = delete;

 private:
  path before_ = std::filesystem::current_path();
};

// Both outer and inner qualify; starting from inner/a/b, the search stops at the first one it
// meets.
TEST(WorkspacePath, DiscoveryFindsNearestAncestor) {
  test::TempDir dir;
  dir.mkdir("outer/.fennowick");
  dir.mkdir("outer/inner/.fennowick");
  const CurrentDirScope cwd(dir.mkdir("outer/inner/a/b"));
  WorkspaceRoot root;
  EXPECT_EQ(root.get(), dir.path() / "outer" / "inner");
  EXPECT_EQ(root.application_dir(), dir.path() / "outer" / "inner" / ".fennowick");
  EXPECT_EQ(root.workspace().application_dir, root.application_dir());
}

TEST(WorkspacePath, FileNamedLikeTheAppDirIsPassedOver) {
  test::TempDir dir;
  dir.mkdir("root/.fennowick");
  // A file by that name does not count: discovery goes on to root, and an explicit set on proj
  // fails.
  dir.write("root/proj/.fennowick", "not a directory");
  const auto proj = dir.path() / "root" / "proj";
  const CurrentDirScope cwd(proj);
  WorkspaceRoot root;
  EXPECT_EQ(root.get(), dir.path() / "root");
  EXPECT_EQ(test::error_message_of([&] { WorkspaceRoot().set(proj); }),
            "No `.fennowick` directory found in `" + proj.string() + "`");
}

// good is a child of the current directory, not an ancestor, so discovery finds nothing. The error
// is stored as the cell's outcome, so set is refused and each later read repeats the error.
TEST(WorkspacePath, FailedDiscoveryIsKeptAndBlocksLaterSets) {
  test::TempDir dir;
  dir.mkdir("good/.fennowick");
  const CurrentDirScope cwd(dir.path());
  WorkspaceRoot root;
  const std::string text = "No `.fennowick` directory found in any parent directory";
  EXPECT_EQ(test::error_message_of([&] { root.get(); }), text);
  EXPECT_EQ(test::error_message_of([&] { root.set(dir.path() / "good"); }),
            "workspace directory already set");
  EXPECT_EQ(test::error_message_of([&] { root.get(); }), text);
  EXPECT_EQ(test::error_message_of([&] { root.workspace(); }), text);
}

TEST(WorkspacePath, FailedSetLeavesTheCellEmpty) {
  test::TempDir dir;
  dir.mkdir("good/.fennowick");
  WorkspaceRoot root;
  // A refused set stores nothing: the next set succeeds, and only then does a repeated set fail.
  EXPECT_NE(test::error_message_of([&] { root.set(dir.path() / "bad"); }), "");
  root.set(dir.path() / "good");
  EXPECT_EQ(root.get(), dir.path() / "good");
  EXPECT_EQ(test::error_message_of([&] { root.set(dir.path() / "good"); }),
            "workspace directory already set");
}

TEST(WorkspacePath, ArgumentIsMadeAbsolute) {
  test::TempDir dir;
  dir.mkdir("proj/.fennowick");
  {
    const CurrentDirScope cwd(dir.path());
    WorkspaceRoot root;
    // nullopt sets nothing; otherwise the next call would be refused.
    root.set_from_arg(std::nullopt);
    // A relative argument is resolved against the current directory at the time of the call.
    root.set_from_arg(path("proj"));
    EXPECT_EQ(root.get(), dir.path() / "proj");
  }
  // From /, an absolute argument is kept as it is.
  const CurrentDirScope cwd("/");
  WorkspaceRoot root;
  root.set_from_arg(dir.path() / "proj");
  EXPECT_EQ(root.get(), dir.path() / "proj");
}

TEST(WorkspacePath, DerivedDirectoriesMustBeDirectories) {
  test::TempDir dir;
  dir.mkdir("proj/.fennowick/skills");
  dir.write("proj/.fennowick/commands", "file");
  WorkspaceRoot root;
  root.set(dir.path() / "proj");
  EXPECT_EQ(skills_dir(root.application_dir()), dir.path() / "proj/.fennowick/skills");
  // make_preferred turns the separators into the native ones, as the message writes them.
  const auto commands = (dir.path() / "proj/.fennowick/commands").make_preferred();
  EXPECT_EQ(test::error_message_of([&] { commands_dir(root.application_dir()); }),
            commands.string() + " is not a directory or needs permission");
}

TEST(RelativePath, StripsWholeComponents) {
  struct Case {
    const char* path;
    const char* base;
    std::optional<std::string> expected;
  };
  // A base matches only whole components, so /a/b is no prefix of /a/bc. An equal path gives the
  // empty string, and an empty base returns the path whole. A relative path never matches an
  // absolute base, nor the reverse. Extra separators right after the base are skipped, and those
  // further in are kept. A . component is skipped in the base and where it directly follows the
  // base, but a later one, as in a/./b, stays. With a base of ., x fails while ./x gives x.
  const Case cases[] = {
      {"/p/.mycode/x.md", "/p", ".mycode/x.md"},
      {"/q/x", "/p", std::nullopt},
      {"/a/bc", "/a/b", std::nullopt},
      {"/p", "/p", ""},
#ifndef _WIN32
      // Windows paths are UTF-16 text: none holds bytes that are not UTF-8.
      {"/p/\xff", "/p", std::nullopt},
#endif
      // A base typed with a final separator, as shell completion leaves it.
      {"/p/x", "/p/", "x"},
      {"/p", "/p/", ""},
      {"proj/x", "proj/", "x"},
      // The rest keeps the separators the path holds.
      {"/p//x//y", "/p", "x//y"},
      {"//p///x", "/p", "x"},
      {"/p/x/", "/p", "x/"},
      {"p/x", "/p", std::nullopt},
      {"/p/x", "p", std::nullopt},
      {"/p/x", "", "/p/x"},
      // "." names count for nothing, as a root given as `deploy .` leaves them.
      {"/p/.mycode/x", "/p/.", ".mycode/x"},
      {"/p/./.mycode/x", "/p/.", ".mycode/x"},
      {"/p/./x", "/p", "x"},
      {"/p/x", "/p/./", "x"},
      {"/p/.", "/p", ""},
      {"/p/a/./b", "/p", "a/./b"},
      {"./x", ".", "x"},
      {"x", ".", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(relative_path(c.path, c.base), c.expected) << c.path << " against " << c.base;
  }
}

TEST(PlainComponent, NamesTheProblem) {
  // Dots, spaces, wildcards and non-ASCII text are all allowed in a component.
  for (const char* name : {"demo", "a.b", "...", ".hidden", "with space", "\xc3\xa9", "*"}) {
    EXPECT_EQ(component_problem(name), std::nullopt) << name;
    EXPECT_TRUE(is_plain_component(name)) << name;
  }
  // A name is reported as . or .. only when that is its whole text, so ../../outside/notes is
  // reported for its /. The length limit is in bytes: 256 bytes fail, and 255 pass.
  const std::vector<std::pair<std::string, std::string_view>> cases = {
      {"", "it is empty"},
      {".", "it is \".\""},
      {"..", "it is \"..\""},
      {"../../outside/notes", "it holds \"/\""},
      {"a\\b", "it holds \"\\\""},
      {std::string("a\0b", 3), "it holds NUL"},
      {"x\n*\n!keep", "it holds a control character"},
      {"a\x1b]0;PWNED\x07", "it holds a control character"},
      {"tab\t", "it holds a control character"},
      {"del\x7f", "it holds a control character"},
      {"csi\xc2\x9b", "it holds a control character"},
      {std::string(256, 'n'), "it is longer than 255 bytes"},
      {std::string(128, 'n') + std::string(64, 'x') + std::string(64, 'y'),
       "it is longer than 255 bytes"},
  };
  for (const auto& [name, problem] : cases) {
    EXPECT_EQ(component_problem(name), problem) << problem;
    EXPECT_FALSE(is_plain_component(name)) << problem;
  }
  EXPECT_TRUE(is_plain_component(std::string(255, 'n')));
}

// Names Windows cannot hold, whatever the system the sources were written on.
TEST(WindowsName, NamesTheProblem) {
  // A reserved name counts only as the whole part before the first dot, in any case, with spaces
  // at its end ignored, as con .md shows. So conx, console, com0 and com10 pass, while NUL.md and
  // prn.tar.gz do not. a.con and .con pass because the part before their first dot is not
  // reserved.
  for (const char* name : {"demo", "console", "conx", "com0", "com10", "lpt", "a.con", "nul-ish",
                           ".con", "auxiliary.md", "co n"}) {
    EXPECT_EQ(windows_name_problem(name), std::nullopt) << name;
  }
  for (const char* name : {"CON", "con", "Aux", "nul", "NUL.md", "prn.tar.gz", "com1", "COM9",
                           "lpt5", "con .md", "nul "}) {
    EXPECT_NE(windows_name_problem(name), std::nullopt) << name;
  }
  EXPECT_EQ(windows_name_problem("aux"), "Windows reserves it for a device");
  EXPECT_EQ(windows_name_problem("trailing."), "it ends with a dot");
  EXPECT_EQ(windows_name_problem("trailing "), "it ends with a space");
}

// over is 253 + 3 = 256 bytes, one past the 255 that fits. When several components are too long,
// the first one is returned.
TEST(OverlongComponent, FindsTheFirstNameNoFileSystemHolds) {
  const std::string fits(255, 'f');
  const std::string over = std::string(253, 'o') + ".md";
  EXPECT_EQ(overlong_component(path("/ws/out") / fits), std::nullopt);
  EXPECT_EQ(overlong_component(path("/ws/out") / over), path(over));
  EXPECT_EQ(overlong_component(path("rel") / over / fits), path(over));
  EXPECT_EQ(overlong_component(path("/ws") / "abcd", 3), path("abcd"));
  EXPECT_EQ(overlong_component(path("/ws/abcd") / "abc", 3), std::nullopt);
}

}  // namespace
}  // namespace fennowick::utils::path

namespace fennowick::utils::path {
namespace {

// Text goes from UTF-8 to a path and back unchanged, including non-ASCII names and a / inside the
// text.
TEST(PathText, UnicodeNamesSurviveTheTripThroughAPath) {
  for (const std::string text : {"café", "日本/語.md", "plain.txt", "emoji-😀"}) {
    const path p = from_utf8(text);
    EXPECT_EQ(generic_utf8(p), text);
  }
  // The file's own name, not bytes read one by one as characters.
  EXPECT_EQ(utf8(from_utf8("dir/café").filename()), "café");
  // u8string gives the name as UTF-8 code units, which are compared with a u8 literal.
  EXPECT_TRUE(from_utf8("café").filename().u8string() == u8"café");
}

TEST(PathText, GenericTextSeparatesWithSlashes) {
  // The generic text puts / between components, whatever the native separator is.
  EXPECT_EQ(generic_utf8(from_utf8("work") / from_utf8("é") / "x.md"), "work/é/x.md");
}

}  // namespace
}  // namespace fennowick::utils::path
