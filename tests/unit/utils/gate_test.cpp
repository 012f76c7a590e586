#include "utils/gate.hpp"

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "support/links.hpp"
#include "support/temp_dir.hpp"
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
  TempDir dir;
  path ws = dir.mkdir("ws");
  path app = dir.mkdir("ws/.fennowick/commands").parent_path();
  path outside = dir.mkdir("outside");

  Layout() {
    dir.write("ws/.fennowick/commands/hi.md", "source\n");
    dir.write("ws/.git/config", "[core]\n");
    dir.write("outside/victim.md", "victim\n");
    dir.mkdir("outside/outdir");
  }

  Gate gate(bool walk_only) const {
    return Gate(
        Bounds{.root = ws, .source_trees = {app}, .source_files = {}, .walk_only = walk_only});
  }

  // Every file below `outside` with its bytes.
  std::map<std::string, std::string> canary() const {
    std::map<std::string, std::string> files;
    for (const auto& entry : stdfs::recursive_directory_iterator(outside)) {
      files[entry.path().string()] =
          entry.is_regular_file() && !entry.is_symlink() ? read_file(entry.path()) : "<entry>";
    }
    return files;
  }
};

class GateTest : public ::testing::TestWithParam<bool> {};

struct RefusedCase {
  const char* name;
  std::function<void(const Layout&)> arrange;
  const char* target;
  const char* says;
};

TEST_P(GateTest, RefusesWhatLeavesTheWorkspaceOrLandsOnASource) {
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
         make_link("../..", l.ws / "a/up");
       },
       "a/up/outside/victim.md", "leads out of the workspace"},
      {"git folder", [](const Layout&) {}, ".git/config", ".git"},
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
      {"pipe", [](const Layout& l) { ASSERT_EQ(::mkfifo((l.ws / "fifo").c_str(), 0644), 0); },
       "fifo", "not a regular file"},
  };
  for (const RefusedCase& one : cases) {
    SCOPED_TRACE(one.name);
    Layout layout;
    one.arrange(layout);
    const auto before = layout.canary();
    const Gate gate = layout.gate(GetParam());
    try {
      gate.write(layout.ws / one.target, "new\n", Origin::user);
      ADD_FAILURE() << "written";
    } catch (const Refused& refused) {
      EXPECT_NE(std::string(refused.what()).find(one.says), std::string::npos) << refused.what();
      EXPECT_NE(std::string(refused.what()).find(one.target), std::string::npos) << refused.what();
    }
    EXPECT_EQ(layout.canary(), before);
    EXPECT_EQ(read_file(layout.ws / ".fennowick/commands/hi.md"), "source\n");
    EXPECT_EQ(read_file(layout.ws / ".git/config"), "[core]\n");
  }
}

TEST_P(GateTest, FollowsLinksThatStayInside) {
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

TEST_P(GateTest, PlacesOutsideAreTheConfigurationsOnly) {
  Layout layout;
  const Gate gate = layout.gate(GetParam());
  EXPECT_THROW(gate.write(layout.outside / "mine.md", "x", Origin::outside), Refused);
  EXPECT_FALSE(stdfs::exists(layout.outside / "mine.md"));

  gate.write(layout.outside / "new/mine.md", "mine\n", Origin::user);
  EXPECT_EQ(read_file(layout.outside / "new/mine.md"), "mine\n");
  // Beneath its own folder: a link there does not lead on.
  make_link("victim.md", layout.outside / "new/lead.md");
  make_link("../victim.md", layout.outside / "new/up.md");
  gate.write(layout.outside / "new/lead.md", "x", Origin::user);
  EXPECT_THROW(gate.write(layout.outside / "new/up.md", "x", Origin::user), Refused);
  EXPECT_EQ(read_file(layout.outside / "victim.md"), "victim\n");
}

TEST_P(GateTest, KeepsPermissionBits) {
  Layout layout;
  const path file = layout.dir.write("ws/script.sh", "old\n");
  stdfs::permissions(file, stdfs::perms(0750));
  layout.gate(GetParam()).write(file, "new\n", Origin::outside);
  EXPECT_EQ(stdfs::status(file).permissions(), stdfs::perms(0750));
  EXPECT_EQ(read_file(file), "new\n");
}

TEST_P(GateTest, RemovesAndLinksTheEntryItself) {
  Layout layout;
  const Gate gate = layout.gate(GetParam());
  make_link("../outside/victim.md", layout.ws / "link.md");
  EXPECT_TRUE(gate.remove(layout.ws / "link.md", Origin::outside));
  EXPECT_FALSE(test::entry_exists(layout.ws / "link.md"));
  EXPECT_FALSE(gate.remove(layout.ws / "link.md", Origin::outside));
  EXPECT_FALSE(gate.remove(layout.ws / "no/such/folder.md", Origin::outside));
  EXPECT_THROW(gate.remove(layout.ws / ".git/config", Origin::outside), Refused);
  EXPECT_THROW(gate.remove(layout.outside / "victim.md", Origin::outside), Refused);

  layout.dir.write("ws/skills/a/SKILL.md", "file\n");
  gate.symlink("../../.fennowick/commands/hi.md", layout.ws / "skills/a/SKILL.md", Origin::outside);
  EXPECT_EQ(test::link_target(layout.ws / "skills/a/SKILL.md"), "../../.fennowick/commands/hi.md");
  gate.symlink("elsewhere", layout.ws / "skills/b/SKILL.md", Origin::outside);
  EXPECT_EQ(test::link_target(layout.ws / "skills/b/SKILL.md"), "elsewhere");
  EXPECT_THROW(gate.symlink("x", layout.ws / "skills", Origin::outside), Error);
  // A file its owner keeps from being changed is not replaced by the link either.
  const path kept = layout.dir.write("ws/skills/c/SKILL.md", "mine\n");
  stdfs::permissions(kept, stdfs::perms::owner_read);
  EXPECT_THROW(gate.symlink("x", kept, Origin::outside), Error);
  EXPECT_FALSE(stdfs::is_symlink(kept));
  EXPECT_EQ(read_file(layout.outside / "victim.md"), "victim\n");
  EXPECT_EQ(read_file(layout.ws / ".fennowick/commands/hi.md"), "source\n");
}

INSTANTIATE_TEST_SUITE_P(Resolution, GateTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "walk" : "fastest"; });

}  // namespace
}  // namespace fennowick::utils::gate
