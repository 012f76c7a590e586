/*
 * Tests the config editors: apply_provider_choice directly on a table of cases, then
 * edit_global_config and edit_local_config run in a child process at a pseudo-terminal, driven by
 * typed keys while a test registry serves a provider list or stays down. Every interactive test
 * sets up the registry, calls publish, then waits for each prompt's text before typing its keys.
 * Each ends by checking the child's exit status and the exact file text it left, including that a
 * failed or aborted run leaves the file as written.
 */
#include "cli/config_editor.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cli/config.hpp"
#include "cli/init_files.hpp"
#include "cli/workspace_lock.hpp"
#include "core/config/toml_reader.hpp"
#include "platform/platform.hpp"
#include "support/pty_session.hpp"
#include "support/temp_dir.hpp"
#include "unit/cli/interactive_registry.hpp"
#include "utils/path.hpp"

namespace fennowick::cli::config_editor {
namespace {

using core::config::Features;
using core::config::FeatureSettings;
using core::config::Providers;
using core::config::StringSet;
using test::PtySession;
using test::RegistrySession;
using ::testing::HasSubstr;

// A provider entry whose commands feature has settings; set against Features{}, it tells the
// entries worth keeping from empty ones.
const Features WITH_SETTINGS{.commands = FeatureSettings{.target = "t"}};

// One row: the starting targets and providers, what the registry offers, what the user picks, and
// the expected results, where nullopt means the key is absent.
struct ChoiceCase {
  std::string name;
  std::optional<StringSet> targets;
  std::optional<Providers> providers;
  std::vector<std::string> offered;
  std::vector<std::string> chosen;
  std::optional<StringSet> want_targets;
  std::optional<Providers> want_providers;
};

// Offered names in targets are replaced by the chosen ones while unoffered names stay; a provider
// entry stays only if unoffered, or chosen and holding settings; a key left empty becomes nullopt.
// In the third case targets {alpha, beta} with {alpha, gamma} chosen become {alpha, gamma}, and of
// the entries only alpha is both chosen and set.
TEST(ProviderChoice, AppliesToOfferedProvidersOnly) {
  const std::vector<ChoiceCase> cases = {
      {"chosen ones become the targets",
       StringSet{"alpha"},
       std::nullopt,
       {"alpha", "beta"},
       {"beta"},
       StringSet{"beta"},
       std::nullopt},
      {"nothing chosen removes both keys",
       StringSet{"alpha"},
       Providers{{"alpha", WITH_SETTINGS}},
       {"alpha", "beta"},
       {},
       std::nullopt,
       std::nullopt},
      {"only chosen entries with settings stay",
       StringSet{"alpha", "beta"},
       Providers{{"alpha", WITH_SETTINGS}, {"beta", WITH_SETTINGS}, {"gamma", Features{}}},
       {"alpha", "beta", "gamma"},
       {"alpha", "gamma"},
       StringSet{"alpha", "gamma"},
       Providers{{"alpha", WITH_SETTINGS}}},
      {"a target the registry does not list is kept",
       StringSet{"mine", "alpha"},
       Providers{{"mine", Features{}}},
       {"alpha"},
       {},
       StringSet{"mine"},
       Providers{{"mine", Features{}}}},
      {"a provider entry the registry does not list is kept",
       std::nullopt,
       Providers{{"mycode", WITH_SETTINGS}, {"alpha", WITH_SETTINGS}},
       {"alpha", "beta"},
       {"beta"},
       StringSet{"beta"},
       Providers{{"mycode", WITH_SETTINGS}}},
      {"an empty registry changes nothing",
       StringSet{"alpha"},
       Providers{{"alpha", Features{}}},
       {},
       {},
       StringSet{"alpha"},
       Providers{{"alpha", Features{}}}},
  };
  for (const ChoiceCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Copies, because apply_provider_choice changes its first two arguments in place and the cases
    // are const.
    auto targets = c.targets;
    auto providers = c.providers;
    apply_provider_choice(targets, providers, c.offered, c.chosen);
    EXPECT_EQ(targets, c.want_targets);
    EXPECT_EQ(providers, c.want_providers);
  }
}

enum class Which { global, local };

// Runs an editor on `file` in a child at a terminal.
test::RegistryChild editor_child(Which which, const std::filesystem::path& file) {
  // Captures which and file by copy, since the lambda is kept in the returned child and runs after
  // this call has returned.
  return test::interactive_child([=](const RegistrySource& source) {
    which == Which::global ? config::edit_global_config(file, source)
                           : config::edit_local_config(file, source);
  });
}

// Waiting for agent-ignore as well as the title means the feature list has been drawn before any
// key goes out; empty keys accept the features that start chosen.
void submit_features(PtySession& session, std::string_view title, std::string_view keys) {
  session.wait_for(title);
  session.wait_for("agent-ignore");
  session.type(keys);
  session.type(test::KEY_ENTER);
}

// The advanced local template holds a mycode provider entry and variables of its own; after alpha
// is swapped for beta they must come through unchanged, compared with a fresh parse of the same
// template text.
TEST(ConfigEditor, LocalEditKeepsTheUsersOwnProvider) {
  test::TempDir dir;
  const std::string config = init_files::config_text(
      std::vector{core::features::FeatureKind::command}, std::vector<std::string>{"alpha"});
  const auto file = dir.write(".fennowick/local.config.toml",
                              init_files::local_config_text(InitTemplate::advanced, config));
  RegistrySession run(editor_child(Which::local, file), {120, 40});
  run.registry.serve_providers({{"alpha", "Alpha Tool"}, {"beta", ""}});
  run.publish();
  run.session.wait_for("Edit Local Configuration");
  // No keys: the template's command feature stays chosen, as the features check below shows.
  submit_features(run.session, "Select override features", "");
  run.session.wait_for("Which providers would you like to target?");
  run.session.wait_for("beta");
  // alpha starts chosen: unchoose it, choose beta.
  run.session.type(std::string(test::KEY_SPACE) + std::string(test::KEY_DOWN) +
                   std::string(test::KEY_SPACE) + std::string(test::KEY_ENTER));
  run.session.wait_for("Local config updated.");
  run.session.wait_for("Done.");
  ASSERT_EQ(run.session.finish().status, 0) << run.session.output();

  const auto edited = core::config::parse_local_config(test::read_file(file));
  EXPECT_EQ(edited.features, (StringSet{"command"}));
  EXPECT_EQ(edited.targets, (StringSet{"beta"}));
  ASSERT_TRUE(edited.providers);
  ASSERT_EQ(edited.providers->count("mycode"), 1u);
  const auto original = core::config::parse_local_config(
      init_files::local_config_text(InitTemplate::advanced, config));
  EXPECT_EQ(edited.providers->at("mycode"), original.providers->at("mycode"));
  EXPECT_EQ(edited.variables, original.variables);
}

TEST(ConfigEditor, WritesOnlyOnceTheRunHoldingTheWorkspaceLetsGo) {
  test::TempDir dir;
  const std::string before = "features = []\ntargets = [\"alpha\"]\n";
  const auto file = dir.write(".fennowick/config.toml", before);
  RegistrySession run(editor_child(Which::global, file), {120, 40});
  // Taken once the editor's child is forked, so that it holds no copy of the lock.
  platform::FileLock held;
  // A false result means lock_file reported no error, so this process now holds the workspace
  // lock.
  ASSERT_FALSE(
      platform::lock_file(dir.path() / ".fennowick" / utils::path::WORKSPACE_LOCK_FILE_NAME,
                          platform::LockWait::no, held));
  ASSERT_TRUE(held.held());
  run.registry.serve_providers({{"alpha", ""}});
  run.publish();
  submit_features(run.session, "Select active features", std::string(test::KEY_SPACE));
  run.session.wait_for("alpha");
  run.session.type(std::string(test::KEY_ENTER));
  run.session.wait_for("Waiting for another fennowick run to finish");
  // While the lock is held the editor only waits and the file keeps its old text; the write lands
  // once the lock is released.
  EXPECT_EQ(test::read_file(file), before);
  held.release();
  run.session.wait_for("Global config updated.");
  ASSERT_EQ(run.session.finish().status, 0) << run.session.output();
  EXPECT_THAT(test::read_file(file), HasSubstr("features = [\"command\"]"));
}

TEST(ConfigEditor, MissingGlobalFileGetsTheDefaultSchema) {
  test::TempDir dir;
  // Neither the file nor its nested folder exists yet; the editor creates both and starts with
  // nothing chosen.
  const auto file = dir.path() / "nested/config.toml";
  RegistrySession run(editor_child(Which::global, file), {120, 40});
  run.registry.serve_providers({{"alpha", ""}});
  run.publish();
  run.session.wait_for("Edit Global Configuration");
  // Nothing starts chosen: pick command and mcp.
  submit_features(run.session, "Select active features",
                  std::string(test::KEY_SPACE) + std::string(test::KEY_DOWN) +
                      std::string(test::KEY_DOWN) + std::string(test::KEY_SPACE));
  run.session.wait_for("Which providers would you like to target?");
  run.session.wait_for("alpha");
  run.session.type(std::string(test::KEY_SPACE) + std::string(test::KEY_ENTER));
  run.session.wait_for("Global config updated.");
  ASSERT_EQ(run.session.finish().status, 0) << run.session.output();
  // The new file opens with a schema key pointing at the registry's config schema, followed by
  // features and targets.
  EXPECT_EQ(test::read_file(file), "schema = \"" +
                                       std::string(templates::remote::REGISTRY_BASE_URL) +
                                       "schemas/config.schema.json\"\n"
                                       "features = [\"command\", \"mcp\"]\n"
                                       "targets = [\"alpha\"]\n");
}

// Unchoosing everything drops the comment, the unoffered nonsense feature, the targets and the
// provider entry, but keeps variables and feature-maps; the global file still gets an empty
// features list while the local file has no features key at all.
TEST(ConfigEditor, EmptyChoicesInBothEditors) {
  for (const Which which : {Which::global, Which::local}) {
    SCOPED_TRACE(which == Which::global ? "global" : "local");
    test::TempDir dir;
    const auto file = dir.write("config.toml",
                                "# gone after the edit\nfeatures = [\"skill\", \"nonsense\"]\n"
                                "targets = [\"alpha\"]\n[providers.alpha.skills]\ntarget = \"x\"\n"
                                "[variables]\nk = \"{{ v }}\"\n[feature-maps.skill]\nmode = "
                                "\"template\"\n");
    RegistrySession run(editor_child(which, file), {120, 40});
    run.registry.serve_providers({{"alpha", ""}});
    run.publish();
    // skill starts chosen (the fourth item); "nonsense" is not offered.
    submit_features(run.session, "Select",
                    std::string(test::KEY_DOWN) + std::string(test::KEY_DOWN) +
                        std::string(test::KEY_DOWN) + std::string(test::KEY_SPACE));
    run.session.wait_for("alpha");
    // alpha starts chosen from the file's targets, so Space unchooses it.
    run.session.type(std::string(test::KEY_SPACE) + std::string(test::KEY_ENTER));
    run.session.wait_for("Done.");
    ASSERT_EQ(run.session.finish().status, 0) << run.session.output();
    const std::string text = test::read_file(file);
    // Kept tables stay separated by a blank line; in the local file nothing comes before them, so
    // the leading line break is cut.
    const std::string kept =
        "\n[variables]\nk = \"{{ v }}\"\n\n[feature-maps.skill]\nmode = "
        "\"template\"\n";
    EXPECT_EQ(text, which == Which::global ? "features = []\n" + kept : kept.substr(1));
  }
}

// With the registry down the provider prompt is skipped, so targets and the alpha entry stay
// exactly as written while features change to the one chosen.
TEST(ConfigEditor, AnUnreachableRegistryKeepsTargetsAndProviders) {
  test::TempDir dir;
  const auto file = dir.write("config.toml",
                              "features = []\ntargets = [\"alpha\"]\n"
                              "[providers.alpha.mcp]\ntarget = \"x\"\n");
  RegistrySession run(editor_child(Which::global, file), {160, 40});
  run.registry.go_down();
  run.publish();
  submit_features(run.session, "Select active features", std::string(test::KEY_SPACE));
  run.session.wait_for("Could not reach registry: ");
  run.session.wait_for("Skipping provider selection");
  run.session.wait_for("Done.");
  ASSERT_EQ(run.session.finish().status, 0) << run.session.output();
  EXPECT_EQ(test::read_file(file),
            "features = [\"command\"]\ntargets = [\"alpha\"]\n\n[providers.alpha.mcp]\n"
            "target = \"x\"\n");
}

// Ctrl-C at the feature prompt makes the run fail with status 1, and the file, comment included,
// is left byte for byte as it was.
TEST(ConfigEditor, AbortingLeavesTheFileAlone) {
  test::TempDir dir;
  const std::string original = "# mine\nfeatures = [\"skill\"]\n";
  const auto file = dir.write("config.toml", original);
  RegistrySession run(editor_child(Which::global, file));
  run.registry.serve_providers({{"alpha", ""}});
  run.publish();
  run.session.wait_for("Select active features");
  run.session.wait_for("agent-ignore");
  run.session.type(test::KEY_CTRL_C);
  run.session.wait_for("FAILED: unable to select features;");
  EXPECT_EQ(run.session.finish().status, 1);
  EXPECT_EQ(test::read_file(file), original);
}

// The unfinished array is rejected by the reader: the run reports FAILED, exits with status 1, and
// the broken text stays as it was.
TEST(ConfigEditor, AnInvalidFileIsTheReadersError) {
  test::TempDir dir;
  const auto file = dir.write("local.config.toml", "features = [\n");
  RegistrySession run(editor_child(Which::local, file));
  run.publish();
  run.session.wait_for("FAILED: ");
  EXPECT_EQ(run.session.finish().status, 1);
  EXPECT_EQ(test::read_file(file), "features = [\n");
}

}  // namespace
}  // namespace fennowick::cli::config_editor
