#include "cli/undeploy.hpp"

#include <gtest/gtest.h>

#include "support/captured_warnings.hpp"
#include "support/fresh_process.hpp"
#include "support/temp_dir.hpp"

namespace fennowick::cli::undeploy {
namespace {

using core::config::cache::DeployCache;
using core::config::cache::insert_entry;

// A workspace where the skill "review" went to two providers and the command "review" to one.
class RemoveDeployedItem : public ::testing::Test {
 protected:
  test::TempDir dir;
  std::filesystem::path root = dir.mkdir("project");
  std::filesystem::path alpha = dir.write("project/.alpha/skills/review/SKILL.md", "a");
  std::filesystem::path beta = dir.write("project/.beta/review.md", "b");
  std::filesystem::path command = dir.write("project/.alpha/commands/review.md", "c");
  DeployCache cache;

  void SetUp() override {
    insert_entry(cache, "alpha", "skill", "review", {"h1", alpha.string()});
    insert_entry(cache, "beta", "skill", "review", {"h2", beta.string()});
    insert_entry(cache, "alpha", "command", "review", {"h3", command.string()});
    dir.write("project/.gitignore", "mine\n");
  }

  std::string gitignore() const { return test::read_file(root / ".gitignore"); }
};

TEST_F(RemoveDeployedItem, DeletesEveryProvidersCopyAndRewritesTheBlock) {
  const auto body = [&] {
    EXPECT_EQ(item_entries(cache, "skill", "review"),
              (std::vector<ItemEntry>{{"alpha", alpha.string()}, {"beta", beta.string()}}));
    EXPECT_TRUE(test::warnings_of(dir, [&] {
                  remove_deployed_item("skill", "review", cache, root);
                }).empty());
    EXPECT_FALSE(std::filesystem::exists(alpha));
    EXPECT_FALSE(std::filesystem::exists(beta));
    EXPECT_TRUE(std::filesystem::exists(command));
    EXPECT_TRUE(item_entries(cache, "skill", "review").empty());
    // The emptied kind maps stay.
    EXPECT_TRUE(cache.providers.at("beta").at("skill").empty());
    EXPECT_EQ(gitignore(), "mine\n\n#region fennowick\n.alpha/commands/\n#endregion fennowick\n");

    EXPECT_TRUE(test::warnings_of(dir, [&] {
                  remove_deployed_item("command", "review", cache, root);
                }).empty());
    EXPECT_FALSE(std::filesystem::exists(command));
    EXPECT_EQ(gitignore(), "mine\n");
  };
  FENNOWICK_IN_FRESH_PROCESS(body());
}

TEST_F(RemoveDeployedItem, AFileAlreadyGoneIsNoProblemAndADirectoryIsNeverDeleted) {
  const auto body = [&] {
    std::filesystem::remove(alpha);
    const auto folder = dir.mkdir("project/.beta/folder");
    insert_entry(cache, "beta", "skill", "review", {"h2", folder.string()});
    EXPECT_EQ(test::warnings_of(dir, [&] { remove_deployed_item("skill", "review", cache, root); }),
              std::vector<std::string>{"Failed to delete deployed file " + folder.string() +
                                       ": Is a directory"});
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_TRUE(item_entries(cache, "skill", "review").empty());
  };
  FENNOWICK_IN_FRESH_PROCESS(body());
}

TEST_F(RemoveDeployedItem, ALinkIsDeletedAsALink) {
  const auto body = [&] {
    const auto source = dir.write("project/.fennowick/skills/review/SKILL.md", "source");
    std::filesystem::remove(alpha);
    std::filesystem::create_symlink(source, alpha);
    test::warnings_of(dir, [&] { remove_deployed_item("skill", "review", cache, root); });
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(alpha)));
    EXPECT_EQ(test::read_file(source), "source");
  };
  FENNOWICK_IN_FRESH_PROCESS(body());
}

TEST_F(RemoveDeployedItem, NoRecordOnlyWarns) {
  const auto body = [&] {
    const DeployCache before = cache;
    EXPECT_EQ(
        test::warnings_of(dir, [&] { remove_deployed_item("skill", "other", cache, root); }),
        std::vector<std::string>{"No deployed files found for 'other' — was it ever deployed?"});
    EXPECT_EQ(cache, before);
    EXPECT_EQ(gitignore(), "mine\n");
    EXPECT_TRUE(std::filesystem::exists(alpha));
  };
  FENNOWICK_IN_FRESH_PROCESS(body());
}

TEST_F(RemoveDeployedItem, AnUnreadableGitignoreIsAWarning) {
  const auto body = [&] {
    dir.write("project/.gitignore", "\xff");
    EXPECT_EQ(
        test::warnings_of(dir, [&] { remove_deployed_item("command", "review", cache, root); }),
        std::vector<std::string>{
            "Failed to update .gitignore: stream did not contain valid UTF-8"});
    EXPECT_FALSE(std::filesystem::exists(command));
  };
  FENNOWICK_IN_FRESH_PROCESS(body());
}

}  // namespace
}  // namespace fennowick::cli::undeploy
