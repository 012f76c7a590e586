/*
 * Loads a workspace's configuration the way a command does. The global `config.toml` and the
 * optional `local.config.toml` are each passed through a renderer, parsed, checked and merged. The
 * tests pin which fault wins when several files are broken, the context each fault gets, and that
 * file text is read only through the render callable.
 */
#include "core/config/loading.hpp"

#include <gtest/gtest.h>

#include "core/config/queries.hpp"
#include "support/errors.hpp"
#include "support/temp_dir.hpp"
#include "templates/renderer.hpp"
#include "templates/variables.hpp"
#include "utils/path.hpp"

namespace fennowick::core::config {
namespace {

using features::FeatureKind;

// A workspace holding `config.toml` and, when given, `local.config.toml`.
struct Workspace {
  test::TempDir dir;
  // The local file is written only when a local text is given, so tests can tell a missing file
  // apart from an empty one.
  Workspace(std::string_view global, std::optional<std::string_view> local) {
    dir.write(".fennowick/config.toml", global);
    if (local) dir.write(".fennowick/local.config.toml", *local);
  }
};

// Loads the configuration of `ws` the way a command does.
AppConfig load(const Workspace& ws) {
  // The first path is the workspace root and the second is the config directory that holds the
  // TOML files.
  const utils::path::Workspace workspace{ws.dir.path(), ws.dir.path() / ".fennowick"};
  const auto templater = templates::variables::make_templater(workspace, {});
  return load_app_config(templates::renderer::named_renderer(templater), workspace);
}

// Returns the messages of what loading throws, outermost first, or nothing when loading succeeds.
std::vector<std::string> load_fault(const Workspace& ws) {
  return test::error_chain_of([&] { load(ws); });
}

// Lists the valid features in a fixed order, not alphabetical; every invalid-feature message ends
// with this text.
const std::string VALID = "Valid features are: command, instruction, mcp, skill, agent-ignore";

// With no local file, the default local document supplies the default schema, and that replaces
// the global `schema`.
TEST(ConfigLoad, RendersTheGlobalFileAndTakesTheDefaultSchemaWithoutLocalFile) {
  const Workspace ws(R"(schema = "https://elsewhere/schema.json"
features = ["command", "skill"]
targets = ["mycode"]
[providers.mycode.commands]
target = "{{ dir.workspace }}/out/{{ command.name }}.md"
)",
                     std::nullopt);
  const AppConfig config = load(ws);
  EXPECT_EQ(config.schema, default_schema());
  EXPECT_EQ(config.features, (StringSet{"command", "skill"}));
  EXPECT_EQ(config.targets, StringSet{"mycode"});
  // `{{ dir.workspace }}` is replaced by the root path in generic UTF-8 form, while `{{
  // command.name }}` stays as literal text.
  EXPECT_EQ(config.providers->at("mycode").commands->target,
            utils::path::generic_utf8(ws.dir.path()) + "/out/{{ command.name }}.md");
}

TEST(ConfigLoad, LocalFileOverridesKeyByKey) {
  struct Case {
    const char* local;
    std::string schema;
    StringSet features;
  };
  // An empty local file keeps the global values. An empty `features` list replaces them with
  // nothing. The third case renders `{{ env.kind }}` from `.env` to `skill` and also overrides
  // `schema`.
  for (const Case& c : {Case{"", "g", {"mcp"}}, Case{"features = []", "g", {}},
                        Case{"schema = 'l'\nfeatures = ['{{ env.kind }}']", "l", {"skill"}}}) {
    const Workspace ws("schema = 'g'\nfeatures = ['mcp']", c.local);
    ws.dir.write(".fennowick/.env", "KIND=skill\n");
    const AppConfig config = load(ws);
    EXPECT_EQ(config.schema, c.schema) << c.local;
    EXPECT_EQ(config.features, c.features) << c.local;
    // Feature queries follow the merged set, so `mcp` stays enabled only when the local file does
    // not replace it.
    EXPECT_EQ(is_feature_enabled(config, FeatureKind::mcp), c.features.contains("mcp"));
  }
}

TEST(ConfigLoad, FaultsInCheckOrder) {
  struct Case {
    const char* global;
    std::optional<const char*> local;
    std::vector<std::string> chain;
    // The file a TOML fault is in, named above the fault's line and column.
    const char* toml_file = nullptr;
  };
  // The third case pairs a broken global file with a broken local one, and the local fault is the
  // one reported. The second case shows the same for invalid feature names.
  for (const Case& c : {
           Case{"features = ['commands']",
                std::nullopt,
                {"invalid global config", "Invalid feature: commands. " + VALID}},
           Case{"features = ['commands']",
                "features = ['Skill']",
                {"invalid local config", "Invalid feature: Skill. " + VALID}},
           Case{"features = 1",
                "features = 'x'",
                {"unable to deserialize configuration from TOML",
                 "invalid type: string \"x\", expected a sequence at line 1 column 12"},
                "local.config.toml"},
           Case{"features = ['commands']\nfeatures = []",
                "features = []",
                {"unable to deserialize configuration from TOML",
                 "duplicate field `features` at line 2 column 1"},
                "config.toml"},
           // A local file without `features` is not checked; the global one still is.
           Case{"features = ['x']",
                "schema = 's'",
                {"invalid global config", "Invalid feature: x. " + VALID}},
       }) {
    const Workspace ws(c.global, c.local);
    std::vector<std::string> chain = c.chain;
    // TOML faults get an outer context that names the file's full path; feature-check faults do
    // not.
    if (c.toml_file) {
      chain.insert(chain.begin(),
                   "unable to parse " + (ws.dir.path() / ".fennowick" / c.toml_file).string());
    }
    EXPECT_EQ(load_fault(ws), chain) << c.global;
  }
}

TEST(ConfigLoad, RenderFaultsNameTheFile) {
  for (const bool in_local : {false, true}) {
    // Passes a string to the `toml` helper, which accepts only objects, so rendering fails.
    const char* broken = "schema = '{{toml \"x\"}}'";
    // In the local case the global file names a bad feature, yet the render fault is what comes
    // back, so rendering happens before that check.
    const Workspace ws(in_local ? "features = ['bad']" : broken,
                       in_local ? std::optional<std::string_view>(broken) : std::nullopt);
    const auto chain = load_fault(ws);
    ASSERT_EQ(chain.size(), 2u);
    EXPECT_EQ(chain[0],
              in_local ? "unable to render local config" : "unable to render global config");
    EXPECT_NE(chain[1].find("helper only supports objects"), std::string::npos) << chain[1];
  }
}

// Rendering goes only through the callable it is given. The global file on disk says `mcp`, but
// the result follows what the lambda returns.
TEST(ConfigLoad, RendersOnlyThroughTheFunctionItIsGiven) {
  for (const bool with_local : {false, true}) {
    const Workspace ws("features = ['mcp']", with_local ? std::optional("") : std::nullopt);
    const utils::path::Workspace workspace{ws.dir.path(), ws.dir.path() / ".fennowick"};
    std::vector<std::string> asked;
    const AppConfig config = load_app_config(
        [&](std::string_view name) {
          asked.emplace_back(name);
          return std::string(name == "config.toml" ? "features = ['skill']" : "schema = 'l'");
        },
        workspace);
    EXPECT_EQ(config.features, StringSet{"skill"});
    EXPECT_EQ(config.schema, with_local ? "l" : default_schema());
    // The global file is asked for first. The local file is asked for only when it exists on disk,
    // even when it is empty.
    EXPECT_EQ(asked, with_local ? (std::vector<std::string>{"config.toml", "local.config.toml"})
                                : std::vector<std::string>{"config.toml"});
  }
}

TEST(ConfigLoad, DefaultLocalDocumentHoldsOnlyTheSchema) {
  EXPECT_EQ(default_local_config(), LocalConfig{.schema = default_schema()});
}

}  // namespace
}  // namespace fennowick::core::config
