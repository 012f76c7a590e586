/*
 * Tests Gate, which checks each write, read, remove and symlink against Bounds: a root workspace,
 * source trees and files that must stay unchanged, and a walk_only flag. A refused call throws
 * Refused, whose message holds the reason and the target. Each test builds a fresh Layout, a
 * workspace beside an outside tree, and runs once for each walk_only value. Links try to lead
 * writes out of the workspace, into .git or onto a source. Origin marks a path as coming from the
 * user or from outside, and the tests show the gate bounds the two differently.
 */
#include "utils/gate.hpp"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

#include <cwctype>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "support/links.hpp"
#include "support/temp_dir.hpp"
#include "support/wine.hpp"
#include "utils/path.hpp"

namespace fennowick::utils::gate {
namespace {

namespace stdfs = std::filesystem;
using test::make_link;
using test::read_file;
using test::TempDir;

// A workspace `ws` with its sources, beside a canary tree `outside` that no change in the
// workspace may touch.
struct Layout {
  // Members are initialised in declaration order, so dir must come first, since the other paths
  // are made inside it.
  TempDir dir;
  path ws = dir.mkdir("ws");
  // mkdir returns the commands folder, so app is ws/.fennowick, the only source tree.
  path app = dir.mkdir("ws/.fennowick/commands").parent_path();
  path outside = dir.mkdir("outside");

  Layout() {
    dir.write("ws/.fennowick/commands/hi.md", "source\n");
    dir.write("ws/.git/config", "[core]\n");
    dir.write("outside/victim.md", "victim\n");
    dir.mkdir("outside/outdir");
  }

  // A gate rooted at ws, with .fennowick as its one source tree and no single source files.
  Gate gate(bool walk_only) const {
    return Gate(
        Bounds{.root = ws, .source_trees = {app}, .source_files = {}, .walk_only = walk_only});
  }

  // Every file below `outside` with its bytes.
  std::map<std::string, std::string> canary() const {
    std::map<std::string, std::string> files;
    // Folders and links are recorded only as "<entry>", so just their presence is compared, while
    // regular files are compared by content; links are not followed into what they point to.
    for (const auto& entry : stdfs::recursive_directory_iterator(outside)) {
      files[entry.path().string()] =
          entry.is_regular_file() && !entry.is_symlink() ? read_file(entry.path()) : "<entry>";
    }
    return files;
  }
};

class GateTest : public ::testing::TestWithParam<bool> {};

// One refusal case: a name for traces, a setup step on the layout, the target relative to ws, and
// text the refusal message must contain.
struct RefusedCase {
  const char* name;
  std::function<void(const Layout&)> arrange;
  const char* target;
  const char* says;
};

// Runs each case in a fresh layout: the write is refused, saying why and naming the target, and
// nothing outside, no source and nothing in .git has changed.
void expect_refused(const RefusedCase& one, bool walk_only) {
  SCOPED_TRACE(one.name);
  Layout layout;
  one.arrange(layout);
  const auto before = layout.canary();
  const Gate gate = layout.gate(walk_only);
  try {
    // Only Refused counts as the expected outcome; a normal return is reported as a failure.
    gate.write(layout.ws / one.target, "new\n", Origin::user);
    ADD_FAILURE() << "written";
  } catch (const Refused& refused) {
    // The message must contain both the reason and the target as given.
    EXPECT_NE(std::string(refused.what()).find(one.says), std::string::npos) << refused.what();
    EXPECT_NE(std::string(refused.what()).find(one.target), std::string::npos) << refused.what();
  }
  // The outside tree, the source and .git must match byte for byte after the attempt.
  EXPECT_EQ(layout.canary(), before);
  EXPECT_EQ(read_file(layout.ws / ".fennowick/commands/hi.md"), "source\n");
  EXPECT_EQ(read_file(layout.ws / ".git/config"), "[core]\n");
}

// Each case reaches its target through a link. Some lead out to outside, by a relative, absolute
// or climbing path. Others lead into .git or onto the source tree: through a new folder that would
// be made inside it, or through a file link to the source file itself.
TEST_P(GateTest, RefusesWhatLeavesTheWorkspaceOrLandsOnASource) {
  FENNOWICK_SKIP_WITHOUT_LINKS();
  const RefusedCase cases[] = {
      {"folder link out", [](const Layout& l) { make_link("../outside/outdir", l.ws / ".regp"); },
       ".regp/x.md", "leads out of the workspace"},
      {"file link out",
       [](const Layout& l) {
         l.dir.mkdir("ws/.mycode");
         make_link("../../outside/victim.md", l.ws / ".mycode/instructions.md");
       },
       ".mycode/instructions.md", "leads out of the workspace"},
      {"absolute link out", [](const Layout& l) { make_link(l.outside, l.ws / "abs"); },
       "abs/victim.md", "leads out of the workspace"},
      {"climbing link out",
       [](const Layout& l) {
         l.dir.mkdir("ws/a");
         // "../.." from ws/a points at the temporary folder above ws, so the target reaches
         // outside/victim.md through it.
         make_link("../..", l.ws / "a/up");
       },
       "a/up/outside/victim.md", "leads out of the workspace"},
      {"link into git", [](const Layout& l) { make_link(".git", l.ws / "g"); }, "g/config", ".git"},
      {"folder link to a source",
       [](const Layout& l) {
         l.dir.mkdir("ws/.mycode");
         make_link("../.fennowick/commands", l.ws / ".mycode/commands");
       },
       ".mycode/commands/hi.md", "source"},
      {"new folder in a source", [](const Layout& l) { make_link(".fennowick", l.ws / "cfg"); },
       "cfg/new/x.md", "source"},
      {"file link to a source",
       [](const Layout& l) { make_link(".fennowick/commands/hi.md", l.ws / "hi.md"); }, "hi.md",
       "source"},
  };
  for (const RefusedCase& one : cases)
    expect_refused(one, GetParam());
}

TEST_P(GateTest, RefusesGitAndWhatIsNoRegularFile) {
  // .GIT is refused just as .git is, so the .git check ignores letter case; a named pipe is
  // refused as not a regular file.
  const RefusedCase cases[] = {
      {"git folder", [](const Layout&) {}, ".git/config", ".git"},
      {"git folder in another letter case", [](const Layout&) {}, ".GIT/config", ".git"},
#ifndef _WIN32
      {"pipe", [](const Layout& l) { ASSERT_EQ(::mkfifo((l.ws / "fifo").c_str(), 0644), 0); },
       "fifo", "not a regular file"},
#endif
  };
  for (const RefusedCase& one : cases)
    expect_refused(one, GetParam());
}

// Links that stay inside the workspace are followed, whether relative or absolute. A write through
// a file link changes its target and keeps the link, and missing folders are created. read follows
// links and gives std::nullopt for a missing file.
TEST_P(GateTest, FollowsLinksThatStayInside) {
  FENNOWICK_SKIP_WITHOUT_LINKS();
  Layout layout;
  layout.dir.mkdir("ws/real/sub");
  make_link("real", layout.ws / "via");
  make_link(layout.ws / "real/sub", layout.ws / "absolute");
  layout.dir.write("ws/real/target.md", "old\n");
  make_link("../target.md", layout.ws / "real/sub/file-link.md");
  const Gate gate = layout.gate(GetParam());

  gate.write(layout.ws / "via/sub/a.md", "a\n", Origin::outside);
  gate.write(layout.ws / "absolute/b.md", "b\n", Origin::outside);
  gate.write(layout.ws / "real/sub/file-link.md", "through\n", Origin::outside);
  gate.write(layout.ws / "new/deep/c.md", "c\n", Origin::outside);

  EXPECT_EQ(read_file(layout.ws / "real/sub/a.md"), "a\n");
  EXPECT_EQ(read_file(layout.ws / "real/sub/b.md"), "b\n");
  EXPECT_EQ(read_file(layout.ws / "real/target.md"), "through\n");
  EXPECT_TRUE(stdfs::is_symlink(layout.ws / "real/sub/file-link.md"));
  EXPECT_EQ(read_file(layout.ws / "new/deep/c.md"), "c\n");
  EXPECT_EQ(gate.read(layout.ws / "via/sub/a.md", Origin::outside), "a\n");
  EXPECT_EQ(gate.read(layout.ws / "none/such.md", Origin::outside), std::nullopt);
}

// Outside the workspace, an Origin::outside write is refused, while an Origin::user write into a
// new folder is allowed.
TEST_P(GateTest, PlacesOutsideAreTheConfigurationsOnly) {
  Layout layout;
  const Gate gate = layout.gate(GetParam());
  EXPECT_THROW(gate.write(layout.outside / "mine.md", "x", Origin::outside), Refused);
  EXPECT_FALSE(stdfs::exists(layout.outside / "mine.md"));

  gate.write(layout.outside / "new/mine.md", "mine\n", Origin::user);
  EXPECT_EQ(read_file(layout.outside / "new/mine.md"), "mine\n");
  FENNOWICK_SKIP_WITHOUT_LINKS();
  // Beneath its own folder: a link there does not lead on.
  make_link("victim.md", layout.outside / "new/lead.md");
  make_link("../victim.md", layout.outside / "new/up.md");
  // lead.md points at victim.md inside new/ and stays beneath that folder, while up.md climbs out
  // of it, so up.md is refused and outside/victim.md stays unchanged.
  gate.write(layout.outside / "new/lead.md", "x", Origin::user);
  EXPECT_THROW(gate.write(layout.outside / "new/up.md", "x", Origin::user), Refused);
  EXPECT_EQ(read_file(layout.outside / "victim.md"), "victim\n");
}

TEST_P(GateTest, KeepsPermissionBits) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows keeps no permission bits but read-only";
#endif
  Layout layout;
  const path file = layout.dir.write("ws/script.sh", "old\n");
  // After the write the file keeps mode 0750 and holds the new content.
  stdfs::permissions(file, stdfs::perms(0750));
  layout.gate(GetParam()).write(file, "new\n", Origin::outside);
  EXPECT_EQ(stdfs::status(file).permissions(), stdfs::perms(0750));
  EXPECT_EQ(read_file(file), "new\n");
}

TEST_P(GateTest, RemovesAndLinksTheEntryItself) {
  Layout layout;
  const Gate gate = layout.gate(GetParam());
  layout.dir.write("ws/plain.md", "plain\n");
  // remove returns true after deleting an entry and false when nothing is there, even below
  // missing folders; .git and a target outside are refused.
  EXPECT_TRUE(gate.remove(layout.ws / "plain.md", Origin::outside));
  EXPECT_FALSE(test::entry_exists(layout.ws / "plain.md"));
  EXPECT_FALSE(gate.remove(layout.ws / "no/such/folder.md", Origin::outside));
  EXPECT_THROW(gate.remove(layout.ws / ".git/config", Origin::outside), Refused);
  EXPECT_THROW(gate.remove(layout.outside / "victim.md", Origin::outside), Refused);

  FENNOWICK_SKIP_WITHOUT_LINKS();
  make_link("../outside/victim.md", layout.ws / "link.md");
  // A link is removed itself, while the outside file it points to stays.
  EXPECT_TRUE(gate.remove(layout.ws / "link.md", Origin::outside));
  EXPECT_FALSE(test::entry_exists(layout.ws / "link.md"));
  EXPECT_FALSE(gate.remove(layout.ws / "link.md", Origin::outside));

  layout.dir.write("ws/skills/a/SKILL.md", "file\n");
  // symlink replaces a regular file with a link and creates missing folders for a new one; link
  // text is stored as given, even text that names nothing.
  gate.symlink("../../.fennowick/commands/hi.md", layout.ws / "skills/a/SKILL.md", Origin::outside);
  EXPECT_EQ(test::link_target(layout.ws / "skills/a/SKILL.md"), "../../.fennowick/commands/hi.md");
  gate.symlink("elsewhere", layout.ws / "skills/b/SKILL.md", Origin::outside);
  EXPECT_EQ(test::link_target(layout.ws / "skills/b/SKILL.md"), "elsewhere");
  // A folder at the link path is not replaced and throws Error.
  EXPECT_THROW(gate.symlink("x", layout.ws / "skills", Origin::outside), Error);
  // A file its owner keeps from being changed is not replaced by the link either.
  const path kept = layout.dir.write("ws/skills/c/SKILL.md", "mine\n");
  // With only owner_read left, the file is not replaced by a link and stays a regular file.
  stdfs::permissions(kept, stdfs::perms::owner_read);
  EXPECT_THROW(gate.symlink("x", kept, Origin::outside), Error);
  EXPECT_FALSE(stdfs::is_symlink(kept));
  EXPECT_EQ(read_file(layout.outside / "victim.md"), "victim\n");
  EXPECT_EQ(read_file(layout.ws / ".fennowick/commands/hi.md"), "source\n");
}

// Twelve folders of about thirty characters each push the path past 400 characters, well beyond
// the classic 260-character Windows limit; write, overwrite, read and remove must all work there.
TEST_P(GateTest, ReachesPathsPastTheOldWindowsLimit) {
  Layout layout;
  const Gate gate = layout.gate(GetParam());
  path deep = layout.ws;
  for (int i = 0; i < 12; ++i)
    deep /= "a-folder-name-of-some-length-" + std::to_string(i);
  const path file = deep / "INSTRUCTIONS.md";
  ASSERT_GT(file.native().size(), 400u);
  gate.write(file, "deep\n", Origin::outside);
  gate.write(file, "deeper\n", Origin::outside);
  EXPECT_EQ(gate.read(file, Origin::outside), "deeper\n");
  EXPECT_TRUE(gate.remove(file, Origin::outside));
  EXPECT_EQ(gate.read(file, Origin::outside), std::nullopt);
}

TEST_P(GateTest, ReplacesAReadOnlyFile) {
  Layout layout;
  const path file = layout.dir.write("ws/locked.md", "old\n");
  // All write bits are removed, yet write still stores the new content and leaves no temporary
  // file behind.
  stdfs::permissions(
      file, stdfs::perms::owner_write | stdfs::perms::group_write | stdfs::perms::others_write,
      stdfs::perm_options::remove);
  const Gate gate = layout.gate(GetParam());
  gate.write(file, "new\n", Origin::outside);
  EXPECT_EQ(read_file(file), "new\n");
  EXPECT_TRUE(test::temporaries_below(layout.ws).empty());
  layout.dir.write("ws/locked-too.md", "old\n");
  stdfs::permissions(layout.ws / "locked-too.md", stdfs::perms::owner_write,
                     stdfs::perm_options::remove);
  // remove also deletes a file that has lost its owner write bit.
  EXPECT_TRUE(gate.remove(layout.ws / "locked-too.md", Origin::outside));
  EXPECT_FALSE(test::entry_exists(layout.ws / "locked-too.md"));
}
// outside/alias points at ws, so paths through it count as inside: sources and .git are refused
// through it, while a plain new file lands in ws.
TEST_P(GateTest, ALinkToTheRootLeadsIntoTheRoot) {
  FENNOWICK_SKIP_WITHOUT_LINKS();
  Layout layout;
  const path alias = layout.outside / "alias";
  make_link(layout.ws, alias);
  const Gate gate = layout.gate(GetParam());
  EXPECT_THROW(gate.write(alias / ".fennowick/commands/hi.md", "x", Origin::user), Refused);
  EXPECT_THROW(gate.write(alias / ".git/config", "x", Origin::user), Refused);
  gate.write(alias / "new.md", "new\n", Origin::outside);
  EXPECT_EQ(read_file(layout.ws / "new.md"), "new\n");
  EXPECT_EQ(read_file(layout.ws / ".fennowick/commands/hi.md"), "source\n");
  EXPECT_EQ(read_file(layout.ws / ".git/config"), "[core]\n");
}

#ifdef _WIN32
// `p` with every letter in upper case, as a user may type it on a system that folds case.
path upper_case(const path& p) {
  std::wstring text = p.native();
  // Each wide character is upper-cased on its own with std::towupper.
  for (wchar_t& c : text)
    c = static_cast<wchar_t>(std::towupper(c));
  return text;
}

// `p` by its 8.3 short names, where the file system keeps them.
path short_names(const path& p) {
  // 32768 wide characters covers the longest path Windows allows in its extended form, plus the
  // terminator.
  std::wstring text(32768, L'\0');
  const DWORD length = ::GetShortPathNameW(p.c_str(), text.data(), static_cast<DWORD>(text.size()));
  // 0 means the call failed, and a length not below the buffer size means the buffer was too
  // small; in either case p is returned unchanged.
  if (length == 0 || length >= text.size()) return p;
  text.resize(length);
  return text;
}

// The root spelled in upper case, or by its short names where they exist, must be treated as the
// root: sources and .git stay refused and new files land in ws. The second gate turns this round,
// with the bounds spelled differently and the targets as made.
TEST_P(GateTest, AnotherSpellingOfTheRootIsTheRoot) {
  Layout layout;
  // A long name, which has a short one beside it.
  const path ws = layout.dir.mkdir("a long workspace name");
  layout.dir.write("a long workspace name/.fennowick/INSTRUCTIONS.md", "source\n");
  layout.dir.write("a long workspace name/.git/config", "[core]\n");
  const Bounds bounds{
      .root = ws, .source_trees = {ws / ".fennowick"}, .source_files = {}, .walk_only = GetParam()};
  std::vector<path> spellings{upper_case(ws)};
  // The short spelling is tried only when the system gives one that differs from the long path.
  if (short_names(ws) != ws) spellings.push_back(short_names(ws));
  for (const path& spelled : spellings) {
    SCOPED_TRACE(spelled.string());
    const Gate gate(bounds);
    gate.write(spelled / "new.md", "new\n", Origin::outside);
    EXPECT_EQ(read_file(ws / "new.md"), "new\n");
    EXPECT_THROW(gate.write(spelled / ".fennowick/INSTRUCTIONS.md", "x", Origin::user), Refused);
    EXPECT_THROW(gate.write(spelled / ".git/config", "x", Origin::user), Refused);
    EXPECT_THROW(gate.remove(spelled / ".git/config", Origin::outside), Refused);
    // The root and the sources as spelled the other way, the target as made.
    const Gate spelled_gate(Bounds{.root = spelled,
                                   .source_trees = {spelled / ".fennowick"},
                                   .source_files = {},
                                   .walk_only = GetParam()});
    EXPECT_THROW(spelled_gate.write(ws / ".fennowick/INSTRUCTIONS.md", "x", Origin::user), Refused);
    EXPECT_THROW(spelled_gate.write(ws / ".git/config", "x", Origin::outside), Refused);
    spelled_gate.write(ws / "other.md", "other\n", Origin::outside);
    EXPECT_EQ(read_file(ws / "other.md"), "other\n");
    EXPECT_EQ(read_file(ws / ".fennowick/INSTRUCTIONS.md"), "source\n");
    EXPECT_EQ(read_file(ws / ".git/config"), "[core]\n");
  }
  // The short name of git's folder is git's folder.
  const path git = short_names(ws / ".git").filename();
  // When .git has no separate short name, the short-name checks below cannot run.
  if (git == ".git") GTEST_SKIP() << "the file system keeps no short names";
  const Gate gate(bounds);
  // Writes through git's short name are refused, both for an existing file and for one under a
  // missing hooks folder, which must not be created.
  EXPECT_THROW(gate.write(ws / git / "config", "x", Origin::outside), Refused);
  EXPECT_THROW(gate.write(ws / git / "hooks/post-checkout", "x", Origin::outside), Refused);
  EXPECT_EQ(read_file(ws / ".git/config"), "[core]\n");
  EXPECT_FALSE(stdfs::exists(ws / ".git/hooks"));
}
#endif

// Each GateTest runs with walk_only false, named "fastest", and with walk_only true, named "walk".
INSTANTIATE_TEST_SUITE_P(Resolution, GateTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "walk" : "fastest"; });

}  // namespace
}  // namespace fennowick::utils::gate
