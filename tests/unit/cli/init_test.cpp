/*
 * Checks the config text builders of init on fixed inputs, then runs init at a terminal against a
 * local registry. One run picks two of fourteen providers in the picker, and another meets a
 * registry that answers 500 and writes an empty target list. `init_child` leaves the target picker
 * as the only prompt, and `targets_line` pulls the written targets back out of config.toml.
 */
#include "cli/init.hpp"

#include <cstdio>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <toml++/toml.h>

#include "cli/init_files.hpp"
#include "support/pty_session.hpp"
#include "support/temp_dir.hpp"
#include "unit/cli/interactive_registry.hpp"

namespace fennowick::cli::init {
namespace {

using core::features::FeatureKind;
using test::RegistrySession;
using ::testing::HasSubstr;

// Features go one per line in a multi-line array and targets on a single line. A missing list and
// an empty list produce identical text.
TEST(InitConfigText, ListsFeaturesOnePerLineAndTargetsOnOne) {
  const std::string text =
      init_files::config_text(std::vector{FeatureKind::command, FeatureKind::mcp},
                              std::vector<std::string>{"alpha", "beta"});
  const std::string first_line = "schema = \"" + std::string(templates::remote::REGISTRY_BASE_URL) +
                                 "v1/schemas/config.schema.json\"\n";
  EXPECT_EQ(text, first_line +
                      "features = [\n    \"command\",\n    \"mcp\",\n]\n\n"
                      "targets = [\"alpha\", \"beta\"]\n"
                      "variables = { \"agent_name\" = \"my agent\" }\n");
  EXPECT_EQ(init_files::config_text(std::nullopt, std::nullopt),
            first_line +
                "features = []\n\ntargets = []\nvariables = { \"agent_name\" = \"my agent\" }\n");
  EXPECT_EQ(init_files::config_text(std::vector<FeatureKind>{}, std::vector<std::string>{}),
            init_files::config_text(std::nullopt, std::nullopt));
}

// The targets hold a quote with a newline, a backslash and a tab. Four top-level keys (schema,
// features, targets, variables) prove no injected `evil` key appeared, and each target must read
// back byte for byte.
TEST(InitConfigText, EscapesNamesSoTheyCannotInjectKeys) {
  const std::vector<std::string> targets = {"a\"] = 1\nevil = [\"", "back\\slash", "tab\t"};
  const auto table = toml::parse(init_files::config_text(std::nullopt, targets));
  EXPECT_EQ(table.size(), 4u);
  const toml::array* written = table["targets"].as_array();
  ASSERT_NE(written, nullptr);
  ASSERT_EQ(written->size(), targets.size());
  for (std::size_t i = 0; i < targets.size(); ++i)
    EXPECT_EQ(written->get(i)->value<std::string>(), targets[i]);
}

// No level and blank give empty text, starter returns the given text unchanged, and advanced
// appends provider tables after it following a blank line.
TEST(InitConfigText, LocalTextByLevel) {
  EXPECT_EQ(init_files::local_config_text(std::nullopt, "c\n"), "");
  EXPECT_EQ(init_files::local_config_text(InitTemplate::blank, "c\n"), "");
  EXPECT_EQ(init_files::local_config_text(InitTemplate::starter, "c\n"), "c\n");
  const std::string advanced = init_files::local_config_text(InitTemplate::advanced, "c\n");
  EXPECT_THAT(advanced, ::testing::StartsWith("c\n\n[providers.mycode.mcp]\n"));
  EXPECT_THAT(advanced,
              ::testing::EndsWith("[providers.mycode.ignore]\n"
                                  "target = \"{{ dir.workspace }}/.mycode/.agentignore\"\n"));
}

// `init` at a terminal in a child, into `dir`, with only the targets open.
test::RegistryChild init_child(std::filesystem::path dir) {
  // `dir` is captured by value because the lambda runs later in the forked child, after this call
  // has returned. The empty feature list and the blank template leave only the target question.
  return test::interactive_child([dir](const RegistrySource& source) {
    InitOptions options;
    options.dir = dir;
    options.features = std::vector<FeatureKind>{};
    options.template_ = InitTemplate::blank;
    run_init(options, source);
  });
}

// Cuts from "targets = " up to the next line break, so `targets = ["a"]\nvariables…` yields
// `targets = ["a"]`.
std::string targets_line(const std::filesystem::path& dir) {
  const std::string text = test::read_file(dir / ".fennowick/config.toml");
  const auto start = text.find("targets = ");
  return text.substr(start, text.find('\n', start) - start);
}

TEST(InitWithPicker, ThePickerChoosesTheTargets) {
  std::vector<std::pair<std::string, std::string>> providers;
  for (char c = 'a'; c <= 'n'; ++c)
    providers.emplace_back(std::string("tool-") + c, "");
  test::TempDir dir;
  RegistrySession run(init_child(dir.path() / "ws"), {120, 40});
  run.registry.serve_providers(providers);
  run.publish();
  run.session.wait_for("Which providers would you like to target?");
  // Waiting for a later row means the list has drawn before any key is sent.
  run.session.wait_for("tool-l");
  // Space ticks the first row, tool-a. Thirteen Down presses then move from row 0 to row 13, which
  // is tool-n, where Space ticks it and Enter confirms.
  run.session.type(std::string(test::KEY_SPACE));
  for (int i = 0; i < 13; ++i)
    run.session.type(test::KEY_DOWN);
  run.session.wait_for("tool-n");
  run.session.type(std::string(test::KEY_SPACE) + std::string(test::KEY_ENTER));
  run.session.wait_for("Selected provider targets: [\"tool-a\", \"tool-n\"]");
  run.session.wait_for("Done! Run `fennowick deploy` to render your templates.");
  ASSERT_EQ(run.session.finish().status, 0) << run.session.output();
  EXPECT_EQ(targets_line(dir.path() / "ws"), "targets = [\"tool-a\", \"tool-n\"]");
}

TEST(InitWithPicker, AnUnreachableRegistryLeavesNoTargets) {
  test::TempDir dir;
  RegistrySession run(init_child(dir.path()), {160, 40});
  // The registry answers 500. Init reports it, skips the picker and still exits 0 with an empty
  // target list.
  run.registry.go_down();
  run.publish();
  run.session.wait_for("Could not reach registry: ");
  run.session.wait_for("Skipping provider selection");
  run.session.wait_for("Selected provider targets: []");
  run.session.wait_for("Done!");
  ASSERT_EQ(run.session.finish().status, 0) << run.session.output();
  EXPECT_EQ(targets_line(dir.path()), "targets = []");
}

}  // namespace
}  // namespace fennowick::cli::init
