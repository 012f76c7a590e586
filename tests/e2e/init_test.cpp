// `init` end to end: the files of every starting template, byte for byte.
#include <filesystem>
#include <map>
#include <set>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <toml++/toml.h>

#include "support/pty_session.hpp"
#include "support/temp_dir.hpp"
#include "templates/remote.hpp"

namespace fennowick::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

const fs::path FIXTURES = fs::path(FENNOWICK_SOURCE_DIR) / "tests/fixtures/init";
const std::string BASE(templates::remote::REGISTRY_BASE_URL);

std::string fixture(const std::string& name) {
  return read_file(FIXTURES / name);
}

std::string config_toml(const std::string& features_line, const std::string& targets) {
  return "schema = \"" + BASE + "v1/schemas/config.schema.json\"\n" + features_line +
         "\ntargets = " + targets + "\nvariables = { \"agent_name\" = \"my agent\" }\n";
}

const std::string ALL_FEATURES_LINE =
    "features = [\n    \"command\",\n    \"instruction\",\n    \"mcp\",\n    \"skill\",\n"
    "    \"agent-ignore\",\n]\n";

std::string mcp_sample() {
  return "{\n  \"$schema\": \"" + BASE + "v1/schemas/mcp.schema.json\",\n" +
         fixture("mcp_servers.part") + "      \"url\": \"http://localhost:9000/mcp\",\n" +
         fixture("mcp_end.part");
}

// Every file under `dir`, by path relative to it.
std::map<std::string, std::string> files_under(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (entry.is_regular_file()) {
      files[fs::relative(entry.path(), dir).string()] = read_file(entry.path());
    }
  }
  return files;
}

std::map<std::string, std::string> feature_samples() {
  return {{"INSTRUCTIONS.md", fixture("INSTRUCTIONS.md")},
          {"mcp.jsonc", mcp_sample()},
          {"commands/hello.md", fixture("hello.md")},
          {"skills/hello-skill/SKILL.md", fixture("SKILL.md")},
          {".agentignore", ".env.prod"}};
}

struct LevelCase {
  std::string level;
  bool env_files;
  bool local;
  bool provider;
};

TEST(InitCommand, EveryLevelWritesItsFilesByteForByte) {
  for (const LevelCase& c :
       {LevelCase{"blank", false, false, false}, LevelCase{"starter", true, true, false},
        LevelCase{"advanced", true, true, true}}) {
    SCOPED_TRACE(c.level);
    TempDir dir;
    const auto result = run_fennowick(
        {"init", "--template", c.level, "--features", "command,instruction,mcp,skill,agent-ignore"},
        {.cwd = dir.path()});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "");

    const std::string config = config_toml(ALL_FEATURES_LINE, "[]");
    auto expected = feature_samples();
    expected["config.toml"] = config;
    expected[".gitignore"] = "cache.toml\nlocal.config.toml\n.env\ncache.journal\nworkspace.lock\n";
    if (c.env_files) {
      expected[".env"] = "APP_NAME=fennowick\n";
      expected[".env.example"] = "APP_NAME=fennowick\n";
    }
    if (c.local) {
      expected["local.config.toml"] =
          c.provider ? config + "\n" + fixture("provider_block.toml") : config;
    }
    if (c.provider) {
      expected["templates/mycode/command.hbs"] = "{{command.content}}";
      expected["templates/mycode/instructions.hbs"] = "{{instruction.content}}";
      expected["templates/mycode/mcp.hbs"] = fixture("mcp.hbs");
    }
    EXPECT_EQ(files_under(dir.path() / ".fennowick"), expected);
  }
}

TEST(InitCommand, NoOptionsWritesOnlyTheConfigurationAndGitignore) {
  TempDir dir;
  const auto result = run_fennowick({"-v", "init"}, {.cwd = dir.path()});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "");
  const std::map<std::string, std::string> expected = {
      {"config.toml", config_toml("features = []\n", "[]")},
      {".gitignore", "cache.toml\nlocal.config.toml\n.env\ncache.journal\nworkspace.lock\n"}};
  EXPECT_EQ(files_under(dir.path() / ".fennowick"), expected);
  for (const char* skipped :
       {".env.example", ".env", "INSTRUCTIONS.md", "mcp.jsonc", "commands/hello.md",
        "skills/hello-skill/SKILL.md", ".agentignore", "templates/mycode/command.hbs",
        "templates/mycode/instructions.hbs", "templates/mycode/mcp.hbs"}) {
    EXPECT_THAT(result.err, HasSubstr(std::string("Skipping ") + skipped + "\n"));
  }
}

TEST(InitCommand, FeaturesKeepTheirOrderAndChooseTheSamples) {
  TempDir dir;
  const auto result = run_fennowick({"init", "--features", "skill,command"}, {.cwd = dir.path()});
  ASSERT_EQ(result.status, 0) << result.err;
  const auto files = files_under(dir.path() / ".fennowick");
  EXPECT_EQ(files.at("config.toml"),
            config_toml("features = [\n    \"skill\",\n    \"command\",\n]\n", "[]"));
  std::set<std::string> names;
  for (const auto& [name, content] : files)
    names.insert(name);
  EXPECT_EQ(names, (std::set<std::string>{".gitignore", "commands/hello.md", "config.toml",
                                          "skills/hello-skill/SKILL.md"}));
}

TEST(InitCommand, TargetsAreWrittenOnOneLine) {
  TempDir dir;
  const auto result = run_fennowick({"init", "--targets", "alpha,beta"}, {.cwd = dir.path()});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(read_file(dir.path() / ".fennowick/config.toml"),
            config_toml("features = []\n", "[\"alpha\", \"beta\"]"));
}

TEST(InitCommand, NamesThatNeedEscapingStayValidToml) {
  TempDir dir;
  const std::string awkward = "we\"ird\\name";
  const auto result =
      run_fennowick({"init", "--targets", awkward, "--template", "starter"}, {.cwd = dir.path()});
  ASSERT_EQ(result.status, 0) << result.err;
  for (const char* file : {"config.toml", "local.config.toml"}) {
    const auto table = toml::parse_file((dir.path() / ".fennowick" / file).string());
    const toml::array* targets = table["targets"].as_array();
    ASSERT_NE(targets, nullptr) << file;
    ASSERT_EQ(targets->size(), 1u);
    EXPECT_EQ(targets->get(0)->value<std::string>(), awkward);
    EXPECT_EQ(table.size(), 4u) << "no injected keys in " << file;
  }
}

TEST(InitCommand, TargetsThatAreNotUtf8AreRefusedBeforeAnythingIsWritten) {
  TempDir dir;
  const auto fresh =
      run_fennowick({"--ci", "init", "--targets", "ok,caf\xe9"}, {.cwd = dir.path()});
  EXPECT_EQ(fresh.status, 2);
  EXPECT_THAT(fresh.err, HasSubstr("invalid UTF-8 was detected in one or more arguments"));
  EXPECT_THAT(fresh.err, HasSubstr("Usage: fennowick init "));
  EXPECT_FALSE(fs::exists(dir.path() / ".fennowick"));

  dir.write(".fennowick/config.toml", "targets = [\"mine\"]\n");
  const auto forced =
      run_fennowick({"--ci", "init", "--force", "--targets", "caf\xe9"}, {.cwd = dir.path()});
  EXPECT_EQ(forced.status, 2);
  EXPECT_EQ(files_under(dir.path() / ".fennowick"),
            (std::map<std::string, std::string>{{"config.toml", "targets = [\"mine\"]\n"}}));
}

TEST(InitCommand, ANestedNewPathIsCreated) {
  TempDir dir;
  const auto result = run_fennowick({"init", "some/new/dir"}, {.cwd = dir.path()});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(fs::is_regular_file(dir.path() / "some/new/dir/.fennowick/config.toml"));
}

TEST(InitCommand, AnExistingWorkspaceNeedsForce) {
  TempDir dir;
  dir.write(".fennowick/cache.toml", "keep");
  const auto refused = run_fennowick({"init"}, {.cwd = dir.path()});
  EXPECT_EQ(refused.status, 1);
  EXPECT_THAT(refused.err,
              HasSubstr("Configuration already exists in " + (dir.path() / ".fennowick").string() +
                        ". Please use --force to overwrite it."));
  EXPECT_EQ(files_under(dir.path() / ".fennowick"),
            (std::map<std::string, std::string>{{"cache.toml", "keep"}}));
}

TEST(InitCommand, ForceReplacesTheWholeOldDirectory) {
  TempDir dir;
  dir.write(".fennowick/cache.toml", "old");
  dir.write(".fennowick/skills/mine/SKILL.md", "old");
  dir.write(".fennowick/commands/mine.md", "old");
  const auto result = run_fennowick({"init", "--force"}, {.cwd = dir.path()});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_THAT(result.err, HasSubstr("[ WARN] Overwriting existing configuration"));
  std::set<std::string> names;
  for (const auto& [name, content] : files_under(dir.path() / ".fennowick"))
    names.insert(name);
  // The lock file init held while it replaced the directory stays, as a deploy's does.
  EXPECT_EQ(names, (std::set<std::string>{".gitignore", "config.toml", "workspace.lock"}));
}

// At a terminal, with the targets given so that no registry is needed.
TEST(InitInteractive, AsksEveryOpenQuestion) {
  TempDir dir;
  dir.write(".fennowick/cache.toml", "old");
  PtySession session({fennowick_binary().string(), "init", "--targets", "alpha,beta"},
                     {.cwd = dir.path(), .env = {{"NO_COLOR", "1"}}});
  session.wait_for("A .fennowick directory already exists. Overwrite?");
  session.wait_for("No, cancel");
  session.wait_for("Yes, overwrite");
  session.type(KEY_DOWN);
  session.wait_for("existing files will be deleted");
  session.type(KEY_ENTER);
  session.wait_for("Which features do you want to enable?");
  session.wait_for("Sync ignore patterns to AI tools");
  // Unselect the first two: everything starts selected.
  session.type(std::string(KEY_SPACE) + std::string(KEY_DOWN) + std::string(KEY_SPACE));
  session.type(KEY_ENTER);
  session.wait_for("Which starting template?");
  session.wait_for("Custom provider & overrides");
  session.type(std::string(KEY_DOWN) + std::string(KEY_DOWN) + std::string(KEY_ENTER));
  session.wait_for("Done! Run `fennowick deploy` to render your templates.");
  const auto result = session.finish();
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_THAT(result.out, Not(HasSubstr("Overwriting existing configuration")));
  const auto files = files_under(dir.path() / ".fennowick");
  EXPECT_EQ(files.count("cache.toml"), 0u);
  EXPECT_EQ(files.at("config.toml"),
            config_toml("features = [\n    \"mcp\",\n    \"skill\",\n    \"agent-ignore\",\n]\n",
                        "[\"alpha\", \"beta\"]"));
  EXPECT_EQ(files.count("templates/mycode/mcp.hbs"), 1u);
  EXPECT_EQ(files.count("commands/hello.md"), 0u);
}

TEST(InitInteractive, DecliningTheOverwriteChangesNothing) {
  TempDir dir;
  dir.write(".fennowick/cache.toml", "old");
  PtySession session({fennowick_binary().string(), "init"},
                     {.cwd = dir.path(), .env = {{"NO_COLOR", "1"}}});
  session.wait_for("Overwrite?");
  session.wait_for("Yes, overwrite");
  session.type(KEY_ENTER);
  session.wait_for("Init cancelled.");
  const auto result = session.finish();
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_EQ(files_under(dir.path() / ".fennowick"),
            (std::map<std::string, std::string>{{"cache.toml", "old"}}));
}

TEST(InitInteractive, AnEmptyFeatureSelectionIsAccepted) {
  TempDir dir;
  PtySession session(
      {fennowick_binary().string(), "-v", "init", "--template", "blank", "--targets", "alpha,beta"},
      {.cwd = dir.path(), .env = {{"NO_COLOR", "1"}}});
  session.wait_for("Which features do you want to enable?");
  session.wait_for("Sync ignore patterns to AI tools");
  session.type("a");  // toggles all: every kind starts selected
  session.type(KEY_ENTER);
  session.wait_for("Selected provider targets: [\"alpha\", \"beta\"]");
  session.wait_for("Done!");
  const auto result = session.finish();
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_EQ(read_file(dir.path() / ".fennowick/config.toml"),
            config_toml("features = []\n", "[\"alpha\", \"beta\"]"));
}

TEST(InitInteractive, AbortingAQuestionFailsAndWritesNothing) {
  TempDir dir;
  PtySession session({fennowick_binary().string(), "init"},
                     {.cwd = dir.path(), .env = {{"NO_COLOR", "1"}}});
  session.wait_for("Which features do you want to enable?");
  session.wait_for("Sync ignore patterns to AI tools");
  session.type(KEY_CTRL_C);
  const auto result = session.finish();
  EXPECT_EQ(result.status, 1);
  EXPECT_THAT(result.out, HasSubstr("unable to get feature selection"));
  EXPECT_FALSE(fs::exists(dir.path() / ".fennowick"));
}

}  // namespace
}  // namespace fennowick::test
