/*
 * Tests link_skill_extra_files, which mirrors a skill's source directory into an output directory.
 * Every file except the skipped main one becomes a symbolic link to its canonical source, and
 * every directory is created as a real directory, even an empty one. The function returns the
 * links it made, or on a dry run the links it would make. It throws with the path it could not
 * canonicalize, create or link. Each test builds a fresh SkillTree, and the gate bounds the run to
 * the temp root and its skills tree.
 */
#include "cli/deploy/links.hpp"

#include <algorithm>

#include <gtest/gtest.h>

#include "support/errors.hpp"
#include "support/links.hpp"
#include "support/temp_dir.hpp"
#include "support/wine.hpp"
#include "utils/fs.hpp"

namespace fennowick::cli::deploy {
namespace {

namespace fs = std::filesystem;

// Sorting a copy keeps the comparison independent of the order the directory walk yields entries.
std::vector<fs::path> sorted(std::vector<fs::path> paths) {
  std::sort(paths.begin(), paths.end());
  return paths;
}

// The extra docs/SKILL.md shares the main file's name, so the test shows that skipping goes by
// full path and not by file name. Members initialize in declaration order, so dir exists before
// skill, out and gate use it.
struct SkillTree {
  test::TempDir dir;
  fs::path skill = dir.mkdir("skills/review");
  fs::path out = dir.path() / "out" / "review";
  utils::gate::Gate gate{
      utils::gate::Bounds{.root = dir.path(), .source_trees = {dir.path() / "skills"}}};

  SkillTree() {
    dir.write("skills/review/SKILL.md", "main");
    dir.write("skills/review/scripts/run.sh", "echo");
    dir.write("skills/review/docs/SKILL.md", "nested");
    dir.mkdir("skills/review/empty/deeper");
  }
};

// Links are made only for files: scripts stays a real directory holding a link, and empty/deeper
// is created though it holds no file.
TEST(LinkSkillExtraFiles, LinksFilesBesideTheMainOneAndMakesRealDirectories) {
  FENNOWICK_SKIP_WITHOUT_LINKS();
  SkillTree tree;
  const auto links = link_skill_extra_files(tree.skill, tree.out, tree.skill / "SKILL.md", false,
                                            tree.gate, utils::gate::Origin::user);
  EXPECT_EQ(sorted(links),
            (std::vector<fs::path>{tree.out / "docs/SKILL.md", tree.out / "scripts/run.sh"}));
  EXPECT_FALSE(fs::exists(tree.out / "SKILL.md"));
  EXPECT_TRUE(fs::is_directory(tree.out / "empty/deeper"));
  EXPECT_FALSE(utils::fs::is_link(tree.out / "scripts"));
  EXPECT_TRUE(utils::fs::is_link(tree.out / "scripts/run.sh"));
  EXPECT_EQ(test::link_target(tree.out / "scripts/run.sh"),
            fs::canonical(tree.skill / "scripts/run.sh"));
  EXPECT_EQ(test::read_file(tree.out / "docs/SKILL.md"), "nested");
}

// No link privilege is needed, since a dry run creates nothing, yet it still returns both paths.
TEST(LinkSkillExtraFiles, DryRunListsTheSameLinksAndMakesNothing) {
  SkillTree tree;
  const auto links = link_skill_extra_files(tree.skill, tree.out, tree.skill / "SKILL.md", true,
                                            tree.gate, utils::gate::Origin::user);
  EXPECT_EQ(links.size(), 2U);
  EXPECT_FALSE(fs::exists(tree.out));
}

// Both the source directory and the skip path are canonicalized before anything is written, and
// each error names the path as it was given.
TEST(LinkSkillExtraFiles, MissingSourceOrSkipCannotBeCanonicalized) {
  SkillTree tree;
  const fs::path missing = tree.dir.path() / "skills" / "other";
  EXPECT_EQ(test::error_message_of([&] {
              link_skill_extra_files(missing, tree.out, missing / "SKILL.md", false, tree.gate,
                                     utils::gate::Origin::user);
            }),
            "unable to canonicalize source dir " + missing.string());
  EXPECT_EQ(test::error_message_of([&] {
              link_skill_extra_files(tree.skill, tree.out, tree.skill / "NOPE.md", false, tree.gate,
                                     utils::gate::Origin::user);
            }),
            "unable to canonicalize skip path " + (tree.skill / "NOPE.md").string());
}

// Either message is accepted, because the file blocking out/review/scripts may surface first when
// creating the directory or when linking run.sh under it.
TEST(LinkExtraDir, FileStandingWhereADirectoryGoesFails) {
  SkillTree tree;
  tree.dir.write("out/review/scripts", "a file");
  const auto chain = test::error_chain_of([&] {
    link_skill_extra_files(tree.skill, tree.out, tree.skill / "SKILL.md", false, tree.gate,
                           utils::gate::Origin::user);
  });
  ASSERT_FALSE(chain.empty());
  EXPECT_TRUE(chain[0].starts_with("unable to create target dir ") ||
              chain[0].starts_with("unable to symlink extra file "))
      << chain[0];
}

TEST(LinkExtraDir, RelativePathError) {
  EXPECT_EQ(std::string(relative_path_error().what()),
            "unable to compute relative path for extra file");
}

}  // namespace
}  // namespace fennowick::cli::deploy
