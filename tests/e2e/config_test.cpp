// `config` end to end: every view of app, global and local, and the refusals of --edit.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/process.hpp"
#include "support/pty_session.hpp"
#include "support/temp_dir.hpp"

namespace fennowick::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// Features and targets are listed out of order, who refers to env.user, and an ignore table sits
// under the provider. The expected views show the lists sorted, who rendered empty in these runs,
// and ignore dropped.
const std::string GLOBAL = R"(
# my workspace
schema = "s"
features = ["skill", "command"]
targets = ["zeta", "alpha"]
variables = { who = "{{ env.user }}", a = "1" }

[providers.alpha.commands]
target = "out/{{ command.name }}.md"
disabled = false

[providers.alpha.ignore]
target = "ignored"
)";

// Overrides features only and adds an empty beta provider, so the merged view shows mcp in place
// of the global features while the targets still come from the global file.
const std::string LOCAL = R"(features = ["mcp"]
[providers.beta]
)";

struct Workspace {
  TempDir dir;
  explicit Workspace(std::optional<std::string> global = GLOBAL,
                     std::optional<std::string> local = std::nullopt) {
    // The .fennowick directory is made even when neither file is given, so a run finds a workspace
    // with no config files.
    dir.mkdir(".fennowick");
    if (global) dir.write(".fennowick/config.toml", *global);
    if (local) dir.write(".fennowick/local.config.toml", *local);
  }
  std::string file(const char* name) const { return (dir.path() / ".fennowick" / name).string(); }
  RunResult run(std::vector<std::string> args) const {
    // Every run is a config subcommand in the workspace root; the given args pick the view.
    args.insert(args.begin(), "config");
    return run_fennowick(args, {.cwd = dir.path()});
  }
};

TEST(ConfigViews, PlainAppView) {
  const Workspace ws(GLOBAL, LOCAL);
  const auto result = ws.run({});
  ASSERT_EQ(result.status, 0) << result.err;
  // Variables and providers print in name order, a provider with no tables still prints its header
  // line, and the output ends with a blank line.
  EXPECT_EQ(result.out,
            "=== Merged App Config ===\nSchema: s\n\nFeatures:\n  - mcp\n\nTargets:\n"
            "  - alpha\n  - zeta\n\nVariables:\n  a = 1\n  who = \n\nProviders:\n  alpha:\n"
            "    commands:\n      target: out/{{ command.name }}.md\n      disabled: false\n"
            "  beta:\n\n");
}

TEST(ConfigViews, PlainAppViewWithNothingConfigured) {
  const Workspace ws("features = []\n[providers]\n[variables]\n");
  const auto result = ws.run({"app"});
  ASSERT_EQ(result.status, 0) << result.err;
  // Empty features and targets read (none configured), while an empty variables table drops the
  // Variables section entirely.
  EXPECT_THAT(result.out, HasSubstr("\nFeatures:\n  (none configured)\n\nTargets:\n  (none "
                                    "configured)\n\nProviders:\n\n"));
  EXPECT_THAT(result.out, Not(HasSubstr("Variables:")));
}

TEST(ConfigViews, AppJson) {
  const Workspace ws(GLOBAL);
  const auto result = ws.run({"app", "--json"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, R"({
  "features": [
    "command",
    "skill"
  ],
  "targets": [
    "alpha",
    "zeta"
  ],
  "providers": [
    {
      "name": "alpha",
      "commands": {
        "target": "out/{{ command.name }}.md",
        "disabled": false
      },
      "instructions": null,
      "mcp": null,
      "skills": null
    }
  ],
  "variables": {
    "a": "1",
    "who": ""
  }
}
)");
  const Workspace bare("features = []\n");
  // With only features set, the JSON holds just features and targets; providers and variables are
  // left out rather than printed empty.
  EXPECT_EQ(bare.run({"--json"}).out, "{\n  \"features\": [],\n  \"targets\": []\n}\n");
}

TEST(ConfigViews, AppViewsFailWithoutAValidGlobalFile) {
  // Without config.toml, both the plain and the JSON app view fail at templater start-up and print
  // nothing to standard output.
  const Workspace missing(std::nullopt);
  for (const auto& args : {std::vector<std::string>{}, std::vector<std::string>{"--json"}}) {
    const auto result = missing.run(args);
    EXPECT_EQ(result.status, 1);
    EXPECT_THAT(result.err, HasSubstr("unable to initialise templater"));
    EXPECT_EQ(result.out, "");
  }
  const Workspace invalid("features = [\"nope\"]\n");
  const auto result = invalid.run({});
  EXPECT_EQ(result.status, 1);
  EXPECT_THAT(result.err, HasSubstr("unable to load application config"));
}

TEST(ConfigViews, GlobalPlainPrintsTheStoredTextTrimmed) {
  // The plain global view prints the file's text rather than parsed values, so a syntax error
  // still shows. The JSON view needs a parse and exits 1 with no output.
  const Workspace ws("\n  # a comment\nfeatures = [ {{ broken\n\n");
  const auto result = ws.run({"global"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "# a comment\nfeatures = [ {{ broken\n");
  const auto json = ws.run({"global", "--json"});
  EXPECT_EQ(json.status, 1);
  EXPECT_EQ(json.out, "");
}

// Any Unicode white space counts, not only the ASCII kind.
TEST(ConfigViews, GlobalPlainTrimsUnicodeWhiteSpace) {
  // U+3000 and U+00A0 lead and U+2003 trails; all three have the White_Space property, so trimming
  // removes them along with the newline.
  const Workspace ws("\u3000\u00a0# a comment\nfeatures = []\u2003\n");
  const auto result = ws.run({"global"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "# a comment\nfeatures = []\n");
}

TEST(ConfigViews, GlobalJsonMovesTheLastKeyIntoTheSchemasPlace) {
  const Workspace ws(
      "schema = \"s\"\nfeatures = [\"skill\"]\ntargets = []\n"
      "variables = { k = \"{{ v }}\" }\n");
  const auto result = ws.run({"global", "--json"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out,
            "{\n  \"variables\": {\n    \"k\": \"{{ v }}\"\n  },\n  \"features\": [\n    "
            "\"skill\"\n  ],\n  \"targets\": []\n}\n");
}

TEST(ConfigViews, MissingFiles) {
  const Workspace ws(std::nullopt);
  for (const auto& args :
       {std::vector<std::string>{"global"}, std::vector<std::string>{"global", "--json"}}) {
    const auto result = ws.run(args);
    EXPECT_EQ(result.status, 1);
    EXPECT_THAT(result.err, HasSubstr("Global config not found at " + ws.file("config.toml")));
  }
  // A missing local file is not an error: the plain view prints a note with its path, the JSON
  // view prints an empty object, and both exit 0.
  const auto plain = ws.run({"local"});
  EXPECT_EQ(plain.status, 0);
  EXPECT_EQ(plain.out, "No local config found at " + ws.file("local.config.toml") + "\n");
  const auto json = ws.run({"local", "--json"});
  EXPECT_EQ(json.status, 0);
  EXPECT_EQ(json.out, "{}\n");
}

TEST(ConfigViews, LocalViews) {
  // Leading spaces are trimmed from the printed local file, while the JSON view shows the parsed
  // tables, with the empty beta as {}.
  const Workspace ws(GLOBAL, "  " + LOCAL);
  EXPECT_EQ(ws.run({"local"}).out, LOCAL);
  EXPECT_EQ(ws.run({"local", "--json"}).out,
            "{\n  \"features\": [\n    \"mcp\"\n  ],\n  \"providers\": {\n    \"beta\": {}\n  "
            "}\n}\n");
  // targets = 3 fails the JSON view, which parses the file, but the plain view still prints its
  // text.
  const Workspace invalid(GLOBAL, "targets = 3\n");
  const auto result = invalid.run({"local", "--json"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(invalid.run({"local"}).out, "targets = 3\n");
}

TEST(ConfigViews, EditIsRefusedForAppAndOffATerminal) {
  const Workspace ws;
  const auto app = ws.run({"app", "--edit"});
  EXPECT_EQ(app.status, 1);
  EXPECT_THAT(app.err, HasSubstr("The `app` config is derived from global and local configs"));
  for (const auto& args : {std::vector<std::string>{"global", "--edit"},
                           std::vector<std::string>{"local", "--edit"}}) {
    const auto result = ws.run(args);
    EXPECT_EQ(result.status, 1);
    EXPECT_THAT(result.err, HasSubstr("Interactive editing requires a terminal."));
  }
  // On a pty but with --ci, the refusal still comes, and it reaches the pty's output.
  PtySession ci({fennowick_binary().string(), "--ci", "config", "global", "--edit"},
                {.cwd = ws.dir.path()});
  const auto result = ci.finish();
  EXPECT_EQ(result.status, 1);
  EXPECT_THAT(result.out, HasSubstr("Interactive editing requires a terminal."));
}

// The terminal views, read from a wide screen so that no note wraps.
RunResult terminal_view(const Workspace& ws, const std::string& target) {
  // NO_COLOR keeps escape codes out of the captured text, and a 200 by 50 screen keeps long lines
  // whole for the substring checks.
  PtySession session({fennowick_binary().string(), "config", target},
                     {.cwd = ws.dir.path(), .env = {{"NO_COLOR", "1"}}}, {200, 50});
  return session.finish();
}

TEST(ConfigTerminalViews, AppShowsItsNotes) {
  const Workspace ws(GLOBAL, LOCAL);
  const auto result = terminal_view(ws, "app");
  ASSERT_EQ(result.status, 0) << result.out;
  for (const char* text : {"Effective Configuration", "Active Features", "mcp", "Targets", "alpha",
                           "zeta", "Providers", "beta", "Variables", "a = 1", "Done."}) {
    EXPECT_THAT(result.out, HasSubstr(text));
  }
  // Each title is searched from where the previous one was found, so the check fails if the
  // sections print out of order.
  const auto order = {"Active Features", "Targets", "Providers", "Variables", "Done."};
  std::size_t at = 0;
  for (const char* title : order) {
    const auto found = result.out.find(title, at);
    ASSERT_NE(found, std::string::npos) << title << " in order";
    at = found;
  }
}

TEST(ConfigTerminalViews, EmptyListsAndMissingFiles) {
  const Workspace ws("features = []\n");
  const auto app = terminal_view(ws, "app");
  ASSERT_EQ(app.status, 0) << app.out;
  EXPECT_THAT(app.out, HasSubstr("(none configured)"));
  // With no features at all, the Active Features section is left out and (none configured) shows
  // instead.
  EXPECT_THAT(app.out, Not(HasSubstr("Active Features")));
  const auto local = terminal_view(ws, "local");
  EXPECT_EQ(local.status, 0);
  EXPECT_THAT(local.out, HasSubstr("No local config found at "));
  EXPECT_THAT(local.out, Not(HasSubstr("Local Configuration")));
}

TEST(ConfigTerminalViews, FileViewsShowTheStoredValues) {
  const Workspace ws(GLOBAL, "targets = [\"{{ raw }}\"]\n");
  const auto global = terminal_view(ws, "global");
  ASSERT_EQ(global.status, 0) << global.out;
  for (const char* text : {"Global Configuration", "Features", "command", "Providers", "alpha",
                           "who = {{ env.user }}"}) {
    EXPECT_THAT(global.out, HasSubstr(text));
  }
  const auto local = terminal_view(ws, "local");
  ASSERT_EQ(local.status, 0) << local.out;
  for (const char* text : {"Local Configuration", "Override Targets", "{{ raw }}", "Done."}) {
    EXPECT_THAT(local.out, HasSubstr(text));
  }
  // Only the sections the local file sets are shown, so no Override Features appears.
  EXPECT_THAT(local.out, Not(HasSubstr("Override Features")));
  const Workspace missing(std::nullopt);
  const auto failed = terminal_view(missing, "global");
  EXPECT_EQ(failed.status, 1);
  EXPECT_THAT(failed.out, HasSubstr("Global config not found at"));
  const Workspace invalid("features = [\n");
  EXPECT_EQ(terminal_view(invalid, "global").status, 1);
}

}  // namespace
}  // namespace fennowick::test
