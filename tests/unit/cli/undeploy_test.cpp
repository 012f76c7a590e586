/*
 * Tests remove_deployed_item, which deletes each recorded copy of one item (kind plus name) across
 * providers, drops that item's cache records and rewrites the managed block of the workspace
 * .gitignore from the records that remain. The fixture writes files whose recorded hashes match
 * what they hold, and a RemovalRules bound to a Gate over the project directory. Each test changes
 * that state, runs the removal inside test::warnings_of and then checks the disk, the cache and
 * the warnings. The rules' optional hooks, origin_of and rendering, decide whether a target
 * outside the workspace may go and what a merged file must lose.
 */
#include "cli/undeploy.hpp"

#include <gtest/gtest.h>

#include "support/captured_log.hpp"
#include "support/links.hpp"
#include "support/temp_dir.hpp"
#include "support/wine.hpp"
#include "utils/hash.hpp"

namespace fennowick::cli::undeploy {
namespace {

using core::config::cache::DeployCache;
using core::config::cache::insert_entry;

// Records hold the SHA-256 hex of the text written, so a file that still holds it counts as
// unedited and one that differs is kept as user-edited.
std::string hash_of(std::string_view text) {
  return utils::hash::sha256_hex(text);
}

// A workspace where the skill "review" went to two providers and the command "review" to one.
class RemoveDeployedItem : public ::testing::Test {
 protected:
  // Members initialise in declaration order: dir must exist before the files are written, and root
  // before gate, which takes its bounds from it.
  test::TempDir dir;
  std::filesystem::path root = dir.mkdir("project");
  std::filesystem::path alpha = dir.write("project/.alpha/skills/review/SKILL.md", "a");
  std::filesystem::path beta = dir.write("project/.beta/review.md", "b");
  std::filesystem::path command = dir.write("project/.alpha/commands/review.md", "c");
  DeployCache cache;
  // The bounds cover only the project directory, so anything under outside/ lies outside the
  // workspace.
  utils::gate::Gate gate{workspace_bounds(root)};
  // Only the gate is set; origin_of and rendering keep their defaults until a test assigns them.
  RemovalRules rules{.gate = gate};

  // The skill and the command share the name "review", so removing one kind must leave the other's
  // record and file alone.
  void SetUp() override {
    insert_entry(cache, "alpha", "skill", "review", {hash_of("a"), alpha.string()});
    insert_entry(cache, "beta", "skill", "review", {hash_of("b"), beta.string()});
    insert_entry(cache, "alpha", "command", "review", {hash_of("c"), command.string()});
    // The .gitignore starts with a user line and no managed block; the first removal writes the
    // block from the records left.
    dir.write("project/.gitignore", "mine\n");
  }

  std::string gitignore() const { return test::read_file(root / ".gitignore"); }
};

TEST_F(RemoveDeployedItem, DeletesEveryProvidersCopyAndRewritesTheBlock) {
  // item_entries gives the provider and target of every record of the item, in provider order.
  EXPECT_EQ(item_entries(cache, "skill", "review"),
            (std::vector<ItemEntry>{{"alpha", alpha.string()}, {"beta", beta.string()}}));
  EXPECT_TRUE(
      test::warnings_of([&] { remove_deployed_item("skill", "review", cache, rules); }).empty());
  EXPECT_FALSE(std::filesystem::exists(alpha));
  EXPECT_FALSE(std::filesystem::exists(beta));
  EXPECT_TRUE(std::filesystem::exists(command));
  EXPECT_TRUE(item_entries(cache, "skill", "review").empty());
  // The emptied kind maps stay.
  EXPECT_TRUE(cache.providers.at("beta").at("skill").empty());
  // The block lists the folder of each remaining record relative to root, set off from the user's
  // lines by one blank line.
  EXPECT_EQ(gitignore(), "mine\n\n#region fennowick\n.alpha/commands/\n#endregion fennowick\n");

  EXPECT_TRUE(
      test::warnings_of([&] { remove_deployed_item("command", "review", cache, rules); }).empty());
  EXPECT_FALSE(std::filesystem::exists(command));
  // With no records left, the block and its blank line go and the user's text is back byte for
  // byte.
  EXPECT_EQ(gitignore(), "mine\n");
}

// A target that no longer exists is skipped without a warning; a target that is a folder is not
// deleted, and the warning carries the error the delete reported.
TEST_F(RemoveDeployedItem, AFileAlreadyGoneIsNoProblemAndADirectoryIsNeverDeleted) {
  std::filesystem::remove(alpha);
  const auto folder = dir.mkdir("project/.beta/folder");
  // insert_entry replaces beta's record, so beta's target becomes the folder.
  insert_entry(cache, "beta", "skill", "review", {hash_of("b"), folder.string()});
  EXPECT_EQ(test::warnings_of([&] { remove_deployed_item("skill", "review", cache, rules); }),
            std::vector<std::string>{"Failed to delete deployed file " + folder.string() +
                                     ": Is a directory"});
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  // The records go even when a delete failed.
  EXPECT_TRUE(item_entries(cache, "skill", "review").empty());
}

TEST_F(RemoveDeployedItem, ALinkIsDeletedAsALink) {
  FENNOWICK_SKIP_WITHOUT_LINKS();
  const auto source = dir.write("project/.fennowick/skills/review/SKILL.md", "source");
  std::filesystem::remove(alpha);
  test::make_link(source, alpha);
  // The record's hash is that of the text the link reaches, so the link reads as an unedited copy.
  insert_entry(cache, "alpha", "skill", "review", {hash_of("source"), alpha.string()});
  test::warnings_of([&] { remove_deployed_item("skill", "review", cache, rules); });
  // The link itself is removed, while the file it pointed to keeps its content.
  EXPECT_FALSE(test::entry_exists(alpha));
  EXPECT_EQ(test::read_file(source), "source");
}

// A copy edited since the deploy stays, as undeploy keeps it; so does a record's target outside
// the workspace that does not hold the recorded content.
TEST_F(RemoveDeployedItem, AnEditedCopyAndAnOutsideTargetNotAsRecordedStay) {
  // The copy no longer matches the hash recorded for "b".
  dir.write("project/.beta/review.md", "edited");
  const auto outside = dir.write("outside/notes.md", "the user's notes");
  // The recorded hash is of "x", not of what the outside file holds.
  insert_entry(cache, "gamma", "skill", "review", {hash_of("x"), outside.string()});
  // The same file, reached through "..", is reported under the spelling stored in the record.
  const auto dotted = root / ".." / "outside" / "notes.md";
  insert_entry(cache, "delta", "skill", "review", {hash_of("y"), dotted.string()});
  const auto kept = [](const std::filesystem::path& p) {
    return "Keeping " + p.string() +
           ": it lies outside the workspace and the configuration does not deploy it there";
  };
  // Warnings follow provider order: beta, then delta (dotted), then gamma (outside); alpha's copy
  // matches and goes silently.
  EXPECT_EQ(test::warnings_of([&] { remove_deployed_item("skill", "review", cache, rules); }),
            (std::vector<std::string>{"skipping user-edited file: " + beta.string(), kept(dotted),
                                      kept(outside)}));
  EXPECT_FALSE(std::filesystem::exists(alpha));
  EXPECT_EQ(test::read_file(beta), "edited");
  EXPECT_EQ(test::read_file(outside), "the user's notes");
  EXPECT_TRUE(item_entries(cache, "skill", "review").empty());
}

// A record outside the workspace goes, as recorded, only while the configuration still
// deploys the item there; one in .git or on a source never.
TEST_F(RemoveDeployedItem, ARecordOutsideGoesOnlyWhereTheConfigurationStillDeploysIt) {
  // Every target here holds exactly its recorded text, so only location and origin decide whether
  // it goes.
  const auto mine = dir.write("outside/mine.md", "x");
  const auto theirs = dir.write("outside/theirs.md", "x");
  const auto head = dir.write("project/.git/HEAD", "ref: refs/heads/main\n");
  const auto source = dir.write("project/.fennowick/commands/review.md", "x");
  insert_entry(cache, "mine", "skill", "review", {hash_of("x"), mine.string()});
  insert_entry(cache, "theirs", "skill", "review", {hash_of("x"), theirs.string()});
  insert_entry(cache, "git", "skill", "review", {hash_of("ref: refs/heads/main\n"), head.string()});
  insert_entry(cache, "source", "skill", "review", {hash_of("x"), source.string()});
  // nullopt stands for a record the configuration no longer deploys there; only provider "mine"
  // gets an origin.
  rules.origin_of = [&](const core::config::cache::Record& record) {
    return record.provider == "mine" ? std::optional(utils::gate::Origin::user) : std::nullopt;
  };
  const auto warnings =
      test::warnings_of([&] { remove_deployed_item("skill", "review", cache, rules); });
  EXPECT_FALSE(std::filesystem::exists(mine));
  EXPECT_TRUE(std::filesystem::exists(theirs));
  EXPECT_EQ(test::read_file(head), "ref: refs/heads/main\n");
  EXPECT_EQ(test::read_file(source), "x");
  // The three kept records are theirs, the .git file and the source file, one warning each.
  EXPECT_EQ(warnings.size(), 3U) << testing::PrintToString(warnings);
}

// From a file the deploy merged into, only the rendered entries go.
TEST_F(RemoveDeployedItem, AMergedTargetKeepsTheUsersEntries) {
  // The user's key sits beside the entry that the deploy merged in.
  const std::string merged = "{\n  \"user\": 1,\n  \"review\": {\"on\": true}\n}";
  const auto settings = dir.write("project/.alpha/settings.json", merged);
  // The third field tags the record as merged into a JSON file, and its hash covers the whole
  // merged text.
  insert_entry(cache, "alpha", "command", "review", {hash_of(merged), settings.string(), "json"});
  // rendering returns the item's rendered text; its keys are taken out of the file and the rest is
  // written back with two-space indentation.
  rules.rendering = [](const core::config::cache::Record& record) {
    EXPECT_EQ(record.provider, "alpha");
    EXPECT_EQ(record.item, "review");
    return deploy::Rendering{R"({"review": {"on": true}})", {}};
  };
  EXPECT_TRUE(
      test::warnings_of([&] { remove_deployed_item("command", "review", cache, rules); }).empty());
  EXPECT_EQ(test::read_file(settings), "{\n  \"user\": 1\n}");

  // Without a rendering nothing tells what was merged in: the file stays whole.
  dir.write("project/.alpha/settings.json", merged);
  // The first removal dropped the record, so it is inserted again.
  insert_entry(cache, "alpha", "command", "review", {hash_of(merged), settings.string(), "json"});
  rules.rendering = [](const core::config::cache::Record&) {
    // With no rendered text, the reason given is quoted in parentheses in the warning.
    return deploy::Rendering{std::nullopt, "its source is gone"};
  };
  EXPECT_EQ(test::warnings_of([&] { remove_deployed_item("command", "review", cache, rules); }),
            std::vector<std::string>{"Keeping " + settings.string() +
                                     ": cannot tell what the deploy merged into it (its source is "
                                     "gone)"});
  EXPECT_EQ(test::read_file(settings), merged);
}

TEST_F(RemoveDeployedItem, NoRecordOnlyWarns) {
  const DeployCache before = cache;
  EXPECT_EQ(
      test::warnings_of([&] { remove_deployed_item("skill", "other", cache, rules); }),
      std::vector<std::string>{"No deployed files found for 'other' — was it ever deployed?"});
  EXPECT_EQ(cache, before);
  EXPECT_EQ(gitignore(), "mine\n");
  EXPECT_TRUE(std::filesystem::exists(alpha));
}

// A .gitignore byte that is not valid UTF-8 makes the rewrite fail as a warning, and the file
// deleted before it stays deleted.
TEST_F(RemoveDeployedItem, AnUnreadableGitignoreIsAWarning) {
  dir.write("project/.gitignore", "\xff");
  EXPECT_EQ(
      test::warnings_of([&] { remove_deployed_item("command", "review", cache, rules); }),
      std::vector<std::string>{"Failed to update .gitignore: stream did not contain valid UTF-8"});
  EXPECT_FALSE(std::filesystem::exists(command));
}

}  // namespace
}  // namespace fennowick::cli::undeploy
