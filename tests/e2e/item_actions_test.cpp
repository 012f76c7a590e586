// `skills new|rm` and `commands new|rm` through the built binary.
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/links.hpp"
#include "support/project_test.hpp"
#include "utils/hash.hpp"

namespace fennowick::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Fixture for item tests. `root` and `app` come from ProjectTest and hold the project folder and
// its .fennowick folder, as the paths checked below show.
class ItemActions : public ProjectTest {
 protected:
  // `args` is taken by value so "--ci" can be put in front of it. This places it before the
  // subcommand, as a global flag, and makes the runs non-interactive.
  RunResult ci(std::vector<std::string> args) const {
    args.insert(args.begin(), "--ci");
    return run(args);
  }
};

// 7 names × 2 actions × 2 kinds = 28 runs. Each must exit with 1 and quote the name in its
// message; the empty name is quoted as ''.
TEST_F(ItemActions, NamesThatAreNotOnePlainComponentAreRefusedBeforeAnythingHappens) {
  // These sentinel files are compared at the end to show that none of the refused runs changed
  // anything.
  dir.write("project/README", "keep");
  dir.write("project/.fennowick/skills/s/SKILL.md", "keep");
  for (const std::string& name :
       {std::string(""), std::string("."), std::string(".."), std::string("../README"),
        std::string("a/b"), std::string("a\\b"), std::string("/tmp")}) {
    for (const auto& action : {"new", "rm"}) {
      for (const auto& kind : {"skills", "commands"}) {
        const auto result = ci({kind, action, name, "--no-deploy"});
        EXPECT_EQ(result.status, 1) << kind << " " << action << " '" << name << "'";
        EXPECT_THAT(result.err, HasSubstr("name '" + name + "': it must be one plain path"));
      }
    }
  }
  EXPECT_EQ(read_file(root / "README"), "keep");
  EXPECT_EQ(read_file(app / "skills/s/SKILL.md"), "keep");
  // "commands new" was refused for every name, so the commands folder was never created.
  EXPECT_FALSE(exists(".fennowick/commands"));
}

TEST_F(ItemActions, NewWritesTheScaffoldFromTheGivenValues) {
  // The description keeps its surrounding spaces and is written quoted as " keep ", while the
  // license is trimmed to MIT.
  const auto skill = ci(
      {"skills", "new", "demo", "--description", " keep ", "--license", "  MIT ", "--no-deploy"});
  EXPECT_EQ(skill.status, 0) << skill.err;
  EXPECT_THAT(skill.err, HasSubstr("Created " + (app / "skills/demo/SKILL.md").string()));
  const std::string skill_body =
      "# demo\n\nInstructions for the agent to follow when this skill is activated.\n\n"
      "## When to use\n\nDescribe when this skill should be used.\n\n## Instructions\n\n"
      "1. First step\n2. Second step\n3. Additional steps as needed\n";
  // Pins the scaffold's size. The body with "demo" (4 chars) swapped for "{name}" (6 chars) gives
  // 212, so the body itself is 210 characters; any change to the template text shows up here.
  EXPECT_EQ(skill_body.size() - std::string("demo").size() + std::string("{name}").size(), 212u);
  EXPECT_EQ(
      read_file(app / "skills/demo/SKILL.md"),
      "---\nname: demo\ndescription: \" keep \"\nlicense: MIT\nmetadata:\n  version: \"1.0\"\n"
      "---\n\n" +
          skill_body);

  // The tags " a,  ,b," are trimmed and the blank parts dropped, leaving a and b. A blank category
  // is left out entirely. With no --description given, the description is written as "".
  const auto command =
      ci({"commands", "new", "go", "--tags", " a,  ,b,", "--category", " ", "--no-deploy"});
  EXPECT_EQ(command.status, 0) << command.err;
  const std::string command_body =
      "# go\n\nBrief description of what this command does.\n\n## When to use\n\n"
      "Describe when this command should be triggered.\n\n## Steps\n\n"
      "1. First step\n2. Second step\n3. Additional steps as needed\n";
  // Same length check for the command body: 190 − 6 + 2 means the body is 186 characters.
  EXPECT_EQ(command_body.size() - std::string("go").size() + std::string("{name}").size(), 190u);
  EXPECT_EQ(read_file(app / "commands/go.md"),
            "---\nname: go\ndescription: \"\"\ntags:\n  - a\n  - b\n---\n\n" + command_body);
  // When every tag is blank, no tags key is written at all.
  ci({"commands", "new", "none", "--tags", " , ,", "--no-deploy"});
  EXPECT_THAT(read_file(app / "commands/none.md"), Not(HasSubstr("tags")));
}

TEST_F(ItemActions, AnExistingItemNeedsForceAndForceKeepsTheOtherFiles) {
  dir.write("project/.fennowick/skills/demo/SKILL.md", "old");
  dir.write("project/.fennowick/skills/demo/helper.py", "print()");
  // Without --force, the existing SKILL.md is left as "old" and the run exits with 1.
  const auto refused = ci({"skills", "new", "demo", "--no-deploy"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_THAT(refused.err,
              HasSubstr("Skill 'demo' already exists at " +
                        (app / "skills/demo/SKILL.md").string() + ". Use --force to overwrite."));
  EXPECT_EQ(read_file(app / "skills/demo/SKILL.md"), "old");
  // --force rewrites only SKILL.md. helper.py, in the same skill folder, must survive.
  EXPECT_EQ(ci({"skills", "new", "demo", "--force", "--no-deploy"}).status, 0);
  EXPECT_THAT(read_file(app / "skills/demo/SKILL.md"), HasSubstr("# demo"));
  EXPECT_EQ(read_file(app / "skills/demo/helper.py"), "print()");
}

TEST_F(ItemActions, RmOfAMissingItemFailsAndInCiModeRemovesWithoutAQuestion) {
  // A missing item is reported with the path it was looked for at. For commands that is
  // commands/<name>.md.
  const auto missing = ci({"commands", "rm", "nope", "--no-deploy"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_THAT(missing.err, HasSubstr("Command 'nope' not found at " +
                                     (app / "commands/nope.md").string() + "."));
  dir.write("project/.fennowick/skills/s/SKILL.md", "x");
  // A nested file inside the skill folder checks that rm removes the whole folder, not only
  // SKILL.md.
  dir.write("project/.fennowick/skills/s/extra/file", "y");
  const auto removed = ci({"skills", "rm", "s", "--no-deploy"});
  EXPECT_EQ(removed.status, 0) << removed.err;
  EXPECT_FALSE(exists(".fennowick/skills/s"));
  EXPECT_THAT(removed.err, HasSubstr("Removed " + (app / "skills/s").string()));
  // With no cache records for 's', rm still succeeds and only notes that no deployed copies were
  // found.
  EXPECT_THAT(removed.err, HasSubstr("No deployed files found for 's' — was it ever deployed?"));
}

TEST_F(ItemActions, RmDeletesEveryDeployedCopyAndItsRecords) {
  dir.write("project/.fennowick/commands/review.md", "---\nname: review\n---\nbody\n");
  const auto alpha = dir.write("project/.alpha/commands/review.md", "a");
  const auto beta = dir.write("project/.beta/review.md", "b");
  const auto other = dir.write("project/.beta/other.md", "o");
  dir.write(".fennowick/placeholder", "");
  // The hashes recorded for review are those of "a" and "b", the files' actual contents, so both
  // copies count as unedited and are deleted. The record for other.md belongs to another item and
  // is kept unchanged.
  dir.write("project/.fennowick/cache.toml",
            "[providers.alpha.command.review]\nhash = \"" + utils::hash::sha256_hex("a") +
                "\"\ntarget = \"" + alpha.string() +
                "\"\n\n[providers.beta.command.other]\nhash = \"2\"\ntarget = \"" + other.string() +
                "\"\n\n[providers.beta.command.review]\nhash = \"" + utils::hash::sha256_hex("b") +
                "\"\ntarget = \"" + beta.string() + "\"\n");
  // Only the lines inside the fennowick region belong to the tool; "mine" lies outside it.
  dir.write("project/.gitignore",
            "mine\n#region fennowick\n.alpha/\n.beta/\n#endregion fennowick\n");
  const auto result = ci({"commands", "rm", "review", "--no-deploy"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_FALSE(exists(".alpha/commands/review.md"));
  EXPECT_FALSE(exists(".beta/review.md"));
  EXPECT_EQ(read_file(other), "o");
  // Removing alpha's only record leaves its empty table header behind, while beta's record for
  // other.md stays.
  EXPECT_EQ(
      read_file(app / "cache.toml"),
      "[providers.alpha.command]\n\n[providers.beta.command.other]\nhash = \"2\"\ntarget = \"" +
          other.string() + "\"\n");
  // The expected result drops .alpha/ from the region, since nothing is deployed there any more.
  // .beta/ stays because other.md is still there.
  EXPECT_EQ(read_file(root / ".gitignore"),
            "mine\n#region fennowick\n.beta/\n#endregion fennowick\n");
}

// The copies go as undeploy lets them go: an edited one stays with its warning, and a record
// that names a file outside the workspace touches it only while it holds the recorded content.
TEST_F(ItemActions, RmKeepsAnEditedCopyAndAFileOutsideTheWorkspace) {
  dir.write("project/.fennowick/commands/review.md", "---\nname: review\n---\nbody\n");
  const auto edited = dir.write("project/.alpha/commands/review.md", "edited since");
  const auto outside = dir.write("outside/notes.md", "the user's notes");
  std::string records;
  // Both records hash "deployed". The alpha copy holds "edited since", so it no longer matches;
  // the beta record points at ../outside/notes.md, outside the project.
  for (const auto& [provider, target] :
       {std::pair{"alpha", edited}, std::pair{"beta", root / ".." / "outside" / "notes.md"}}) {
    records += std::string("[providers.") + provider + ".command.review]\nhash = \"" +
               utils::hash::sha256_hex("deployed") + "\"\ntarget = \"" + target.string() + "\"\n\n";
  }
  dir.write("project/.fennowick/cache.toml", records);
  // The run happens once plainly and once with --force, showing that --force does not override
  // either protection.
  for (const std::vector<std::string>& extra : {std::vector<std::string>{}, {"--force"}}) {
    std::vector<std::string> args{"commands", "rm", "review", "--no-deploy"};
    args.insert(args.end(), extra.begin(), extra.end());
    const auto result = ci(args);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_THAT(result.err, HasSubstr("skipping user-edited file: " + edited.string()));
    EXPECT_EQ(read_file(edited), "edited since");
    EXPECT_EQ(read_file(outside), "the user's notes");
    // rm deleted the source and its records, so both are written back before the second round.
    dir.write("project/.fennowick/commands/review.md", "---\nname: review\n---\nbody\n");
    dir.write("project/.fennowick/cache.toml", records);
  }
}

// A command the deploy merged into the user's own settings file: only its entry goes.
TEST_F(ItemActions, RmTakesAMergedCopyOutOfTheUsersFile) {
  // The template renders each command as a JSON entry keyed by its name. The config merges that
  // entry into settings.json at the workspace root.
  dir.write("tpl/command.hbs", "{\"{{command.name}}\": {\"run\": true}}");
  dir.write("project/.fennowick/config.toml",
            "features = ['command']\ntargets = ['alpha']\n[providers.alpha.commands]\n"
            "template = '" +
                (dir.path() / "tpl/command.hbs").string() +
                "'\ntarget = '{{dir.workspace}}/settings.json'\n");
  dir.write("project/.fennowick/commands/review.md",
            "---\nname: review\ndescription: d\n---\nbody\n");
  // The user's file before the deploy; after rm it must be identical, byte for byte.
  const std::string users = "{\n  \"theme\": \"dark\"\n}";
  const auto settings = dir.write("project/settings.json", users);
  // Points user-level configuration into the temporary folder, and is shared by the deploy run and
  // the rm run.
  const RunOptions env{.env = {{"XDG_CONFIG_HOME", (dir.path() / "user").string()}}};
  ASSERT_EQ(run({"--ci", "deploy", "--offline"}, env).status, 0);
  // Makes sure the merge actually happened, so that the byte-for-byte comparison after rm means
  // something.
  ASSERT_THAT(read_file(settings), HasSubstr("review"));
  const auto result = run({"--ci", "commands", "rm", "review", "--no-deploy"}, env);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(read_file(settings), users);
}

// Provider folders the user linked into the sources: a record of the removed item that now
// leads to another item's source leaves that source as it was.
TEST_F(ItemActions, RmLeavesASourceThatARecordLeadsTo) {
  // Each case gives a kind, its cache feature name, the removed item's source, the other item's
  // source and the record target inside .alpha.
  struct Case {
    const char* kind;
    const char* feature;
    const char* removed;
    const char* other;
    const char* target;
  };
  const std::vector<Case> cases = {
      {"commands", "command", "commands/review.md", "commands/other.md",
       ".alpha/commands/other.md"},
      {"skills", "skill", "skills/review/SKILL.md", "skills/other/SKILL.md",
       ".alpha/skills/other/SKILL.md"},
  };
  // Both sources share this text, and the record's hash is taken from it. The target's content
  // therefore matches, and the refusal can only come from the link.
  const std::string text = "---\nname: other\ndescription: d\n---\nbody\n";
  std::string records;
  dir.mkdir("project/.alpha");
  for (const Case& c : cases) {
    dir.write(std::string("project/.fennowick/") + c.removed, text);
    dir.write(std::string("project/.fennowick/") + c.other, text);
    // .alpha/<kind> is a link into .fennowick/<kind>, so the recorded target under .alpha resolves
    // to the other item's source file.
    test::make_link(std::string("../.fennowick/") + c.kind, root / ".alpha" / c.kind);
    records += std::string("[providers.alpha.") + c.feature + ".review]\nhash = \"" +
               utils::hash::sha256_hex(text) + "\"\ntarget = \"" + (root / c.target).string() +
               "\"\n\n";
  }
  dir.write("project/.fennowick/cache.toml", records);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    const auto result = ci({c.kind, "rm", "review", "--no-deploy"});
    EXPECT_EQ(result.status, 0) << result.err;
    // The warning names both the target and the source it leads to. The run still succeeds and the
    // removed item's own source is deleted.
    EXPECT_THAT(result.err, HasSubstr((root / c.target).string() + " leads to the source " +
                                      (app / c.other).string() + "; refusing to change it"));
    EXPECT_EQ(read_file(app / c.other), text);
    EXPECT_FALSE(exists(std::string(".fennowick/") + c.removed));
  }
}

TEST_F(ItemActions, WithoutNoDeployTheChangeIsDeployedAndItsFailureFailsTheAction) {
  // A configuration that does not parse stops the deploy before it reaches any network.
  dir.write("project/.fennowick/config.toml", "features = [\n");
  // Without --no-deploy, new creates the file and then deploys. The failed deploy turns the status
  // into 1, but the created file stays.
  const auto deployed = ci({"skills", "new", "auto"});
  EXPECT_EQ(deployed.status, 1);
  EXPECT_THAT(deployed.err, HasSubstr("Created "));
  EXPECT_THAT(deployed.err, HasSubstr("Failed to complete 'skills new' command\nCaused by:\n"
                                      "    deploy failed\n"));
  EXPECT_TRUE(exists(".fennowick/skills/auto/SKILL.md"));
  const auto skipped = ci({"commands", "new", "quiet", "--no-deploy"});
  EXPECT_EQ(skipped.status, 0) << skipped.err;
  // With --deploy, rm deletes the source first. The following deploy then fails the action, so the
  // file is gone even though the status is 1.
  const auto removed = ci({"commands", "rm", "quiet", "--deploy"});
  EXPECT_EQ(removed.status, 1);
  EXPECT_THAT(removed.err, HasSubstr("    deploy failed\n"));
  EXPECT_FALSE(exists(".fennowick/commands/quiet.md"));
}

TEST_F(ItemActions, AtATerminalNewAsksForTheThreeValuesAndDeployNow) {
  // Each answer is typed when the output shows the prompt text used as its key; "\r" is Enter. The
  // tags " x, z " are written as x and z.
  const auto result =
      at_terminal({"commands", "new", "ask"}, {.answers = {{"Description", "Explain it\r"},
                                                           {"Category", "Flow\r"},
                                                           {"Tags", " x, z \r"},
                                                           {"Deploy now?", "n\r"}}});
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_THAT(result.out, HasSubstr("Description"));
  EXPECT_THAT(result.out, HasSubstr("Tags (comma-separated)"));
  EXPECT_THAT(result.out, HasSubstr("Deploy now?"));
  EXPECT_THAT(read_file(app / "commands/ask.md"),
              ::testing::StartsWith("---\nname: ask\ndescription: Explain it\ncategory: Flow\n"
                                    "tags:\n  - x\n  - z\n---\n\n# ask\n"));
}

TEST_F(ItemActions, AtATerminalRmAsksFirst) {
  dir.write("project/.fennowick/skills/s/SKILL.md", "x");
  // This run has no --no-deploy. Declining ends the action there, with status 0 and "Cancelled.",
  // and the skill stays.
  const auto declined = at_terminal({"skills", "rm", "s"}, {.answers = {{"Remove skill", "n\r"}}});
  EXPECT_EQ(declined.status, 0) << declined.out;
  EXPECT_THAT(declined.out, HasSubstr("Remove skill 's'? This cannot be undone."));
  EXPECT_THAT(declined.out, HasSubstr("Cancelled."));
  EXPECT_TRUE(exists(".fennowick/skills/s/SKILL.md"));

  const auto accepted =
      at_terminal({"skills", "rm", "s", "--no-deploy"}, {.answers = {{"Remove skill", "y\r"}}});
  EXPECT_EQ(accepted.status, 0) << accepted.out;
  EXPECT_FALSE(exists(".fennowick/skills/s"));
  EXPECT_THAT(accepted.out, Not(HasSubstr("Cancelled.")));
}

}  // namespace
}  // namespace fennowick::test
