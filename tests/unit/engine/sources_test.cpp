/*
 * Tests Sources, built from an application directory, which says whether a real path is one of the
 * application's sources and resolves paths through links. Layout builds a workspace whose
 * application directory links to a skills folder and to an ignore file kept elsewhere, back up to
 * the workspace, and to nothing. It also adds a second folder whose commands link points into the
 * application directory. Each test is skipped where links cannot be made.
 */
#include "engine/sources.hpp"

#include <filesystem>

#include <gtest/gtest.h>

#include "support/links.hpp"
#include "support/temp_dir.hpp"
#include "support/wine.hpp"

namespace fennowick::engine::sources {
namespace {

namespace fs = std::filesystem;

// The application directory holds links to a folder and a file kept elsewhere, a link back up
// to the workspace and one that dangles.
struct Layout {
  test::TempDir dir;
  fs::path root = dir.path();
  fs::path app = dir.mkdir("ws/.fennowick");

  Layout() {
    dir.write("ws/.fennowick/commands/a.md", "a");
    dir.write("lib/skills/pdf/SKILL.md", "s");
    dir.write("shared/agentignore", "x");
    dir.write("shared/other", "o");
    dir.write("ws/out/file.md", "out");
    // An absolute link to a folder, so every file below lib/skills becomes a source.
    test::make_link(root / "lib/skills", app / "skills");
    // Links a single file, so shared/other beside it stays outside the sources.
    test::make_link(root / "shared/agentignore", app / ".agentignore");
    // A relative link up to the workspace; the cases show it does not make the workspace or its
    // out folder sources.
    test::make_link("..", app / "up");
    // Dangles, since nothing named gone is ever written, and root/gone is not a source.
    test::make_link(root / "gone", app / "dangling");
    test::make_link("../.fennowick/commands", dir.mkdir("ws/.alpha") / "commands");
  }
};

TEST(Sources, TheApplicationDirectoryAndWhereItsLinksLead) {
  FENNOWICK_SKIP_WITHOUT_LINKS();
  const Layout layout;
  const Sources sources(layout.app);
  const fs::path& root = layout.root;
  struct Case {
    fs::path real;
    bool source;
  };
  // Paths below the application directory count even when absent, as new.md shows. Only the
  // targets of its folder and file links count beyond it.
  const Case cases[] = {
      {root / "ws/.fennowick/commands/a.md", true},
      {root / "ws/.fennowick/commands/new.md", true},
      {root / "lib/skills/pdf/SKILL.md", true},
      {root / "shared/agentignore", true},
      {root / "shared/other", false},
      {root / "ws/out/file.md", false},
      {root / "ws", false},
      {root / "gone", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(sources.contains(c.real), c.source) << c.real;
}

TEST(Sources, RealPathsFollowLinkedFoldersAndTheLinkAtTheFile) {
  FENNOWICK_SKIP_WITHOUT_LINKS();
  const Layout layout;
  const Sources sources(layout.app);
  const fs::path& root = layout.root;
  const fs::path through_folder = root / "ws/.alpha/commands/a.md";
  // The linked commands folder on the way is resolved, so both functions reach the same real file.
  EXPECT_EQ(sources.real_entry(through_folder), root / "ws/.fennowick/commands/a.md");
  EXPECT_EQ(sources.real_landing(through_folder), root / "ws/.fennowick/commands/a.md");
  const fs::path link = root / "ws/out/ignore";
  test::make_link(layout.app / ".agentignore", link);
  // real_entry keeps a link at the last component as it is. real_landing follows the chain ignore
  // → .agentignore → shared/agentignore.
  EXPECT_EQ(sources.real_entry(link), link);
  EXPECT_EQ(sources.real_landing(link), root / "shared/agentignore");
  // A path below a folder that does not exist comes back unchanged.
  EXPECT_EQ(sources.real_landing(root / "ws/out/missing/x.md"), root / "ws/out/missing/x.md");
  // Folders not made yet below a linked one lead where it leads.
  EXPECT_EQ(sources.real_landing(root / "ws/.alpha/commands/new/deeper/x.md"),
            root / "ws/.fennowick/commands/new/deeper/x.md");
}

}  // namespace
}  // namespace fennowick::engine::sources
