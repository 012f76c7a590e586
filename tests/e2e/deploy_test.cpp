// `fennowick deploy` through the built binary on real workspaces: files, links,
// the cache, the plan, the summary and the fatal report of bad input.
#include <filesystem>
#include <iterator>
#include <map>
#include <optional>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/links.hpp"
#include "support/process.hpp"
#include "support/pty.hpp"
#include "support/temp_dir.hpp"
#include "utils/fs.hpp"

namespace fennowick::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

// A workspace with every kind enabled for the provider alpha, whose templates are local files.
class Deploy : public testing::Test {
 public:
  // Owns the temporary workspace; `root` is its top and `app` the sources folder inside it.
  TempDir dir;
  fs::path root = dir.path();
  fs::path app = root / ".fennowick";

  // Writes the configuration and one source per kind. BadInputFailsWithItsReport calls this again
  // to rebuild the workspace after deleting it.
  void SetUp() override {
    write_config("");
    dir.write("tpl/command.hbs", "# {{command.name}}\n{{{command.content}}}\n");
    // Renders the servers with the `json` helper inside triple braces, so the JSON is not
    // HTML-escaped.
    dir.write("tpl/mcp.hbs", "{\"servers\": {{{json mcp.servers}}}}");
    dir.write("tpl/instruction.hbs", "{{{instruction.content}}}");
    dir.write(".fennowick/commands/review.md",
              "---\nname: review\ndescription: Review\n---\nHello {{var.who}}");
    dir.write(".fennowick/skills/pdf/SKILL.md", "---\nname: pdf\ndescription: d\n---\nUse it");
    dir.write(".fennowick/skills/pdf/scripts/run.sh", "echo");
    // An empty folder in the skill; EveryKindLandsInItsTarget requires it to reappear as a real
    // folder.
    dir.mkdir(".fennowick/skills/pdf/empty");
    // JSONC: a line comment, unquoted keys, single quotes and a trailing comma in `args`, all of
    // which must still load.
    dir.write(
        ".fennowick/mcp.jsonc",
        "// servers\n{$schema: 's', servers: {fs: {type: 'stdio', command: 'npx', args: ['a',]}}}");
    dir.write(".fennowick/INSTRUCTIONS.md", "Be kind, {{var.who}}.");
    dir.write(".fennowick/.agentignore", "secret.txt\n");
  }

  // Commands, MCP and instructions have templates; skills and the ignore file have only targets
  // and deploy as links. `extra` is appended last so a test can add tables.
  void write_config(const std::string& extra) {
    const std::string tpl = (root / "tpl").string();
    dir.write(".fennowick/config.toml",
              "features = ['command', 'skill', 'mcp', 'instruction', 'agent-ignore']\n"
              "targets = ['alpha']\n[variables]\nwho = 'Ann'\n"
              "[providers.alpha.commands]\ntemplate = '" +
                  tpl +
                  "/command.hbs'\n"
                  "target = '{{dir.workspace}}/.alpha/commands/{{command.name}}.md'\n"
                  "[providers.alpha.skills]\n"
                  "target = '{{dir.workspace}}/.alpha/skills/{{skill.name}}/SKILL.md'\n"
                  "[providers.alpha.mcp]\ntemplate = '" +
                  tpl +
                  "/mcp.hbs'\n"
                  "target = '{{dir.workspace}}/.alpha/mcp.json'\n"
                  "[providers.alpha.instructions]\ntemplate = '" +
                  tpl +
                  "/instruction.hbs'\n"
                  "target = '{{dir.workspace}}/AGENTS.md'\n"
                  "[providers.alpha.ignore]\ntarget = '{{dir.workspace}}/.alphaignore'\n" +
                  extra);
  }

  // `--offline` always comes first, before the test's own arguments.
  RunResult deploy(std::vector<std::string> args = {}) {
    args.insert(args.begin(), {"deploy", "--offline"});
    return run_fennowick(args, {.cwd = root, .env = env()});
  }

  std::map<std::string, std::optional<std::string>> env() const {
    return {{"XDG_CONFIG_HOME", (root / "user-config").string()}, {"FENNOWICK_CI", "1"}};
  }

  std::string read(const char* relative) const { return read_file(root / relative); }
};

// Six written: the command, the SKILL.md and run.sh links, mcp.json, AGENTS.md and the ignore
// link.
TEST_F(Deploy, EveryKindLandsInItsTarget) {
  const RunResult result = deploy();
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "6 written, 0 skipped\n");
  EXPECT_EQ(read(".alpha/commands/review.md"), "# review\nHello Ann\n");
  EXPECT_EQ(read("AGENTS.md"), "Be kind, Ann.");
  EXPECT_THAT(read(".alpha/mcp.json"), HasSubstr("\"command\":\"npx\""));
  // The skill document is a link to the absolute path of its source.
  EXPECT_EQ(test::link_target(root / ".alpha/skills/pdf/SKILL.md"), app / "skills/pdf/SKILL.md");
  EXPECT_TRUE(utils::fs::is_link(root / ".alpha/skills/pdf/scripts/run.sh"));
  // Folders of a linked skill are made as real folders; only files become links.
  EXPECT_FALSE(utils::fs::is_link(root / ".alpha/skills/pdf/scripts"));
  EXPECT_TRUE(fs::is_directory(root / ".alpha/skills/pdf/empty"));
  EXPECT_EQ(test::link_target(root / ".alphaignore"), app / ".agentignore");
  const std::string cache = read(".fennowick/cache.toml");
  // The cache records the template outputs, here the command and the instruction, and has no entry
  // for skills.
  EXPECT_THAT(cache, HasSubstr("[providers.alpha.command.review]"));
  EXPECT_THAT(cache, HasSubstr("[providers.alpha.instruction._]"));
  EXPECT_THAT(cache, Not(HasSubstr("skill")));
  // No `.gitignore` is made unless asked.
  EXPECT_FALSE(fs::exists(root / ".gitignore"));
}

TEST_F(Deploy, SecondRunLeavesUnchangedAndEditedFilesAlone) {
  ASSERT_EQ(deploy().status, 0);
  dir.write("AGENTS.md", "my own words");
  // Deleting a deployed file counts as missing, not edited, so it is written again.
  fs::remove(root / ".alpha/mcp.json");
  const RunResult again = deploy();
  ASSERT_EQ(again.status, 0) << again.err;
  // Links are made again (3), mcp.json written again (1); command unchanged, AGENTS.md edited.
  EXPECT_EQ(again.out, "4 written, 2 skipped\n");
  EXPECT_THAT(again.err, HasSubstr("[ WARN] Target file " + (root / "AGENTS.md").string() +
                                   " was manually edited; skipping"));
  EXPECT_EQ(read("AGENTS.md"), "my own words");
  dir.write("AGENTS.md", "edited again");
  // With `--no-cache` the recorded content is not consulted, so the edited AGENTS.md is
  // overwritten instead of being skipped.
  ASSERT_EQ(deploy({"--no-cache"}).status, 0);
  EXPECT_EQ(read("AGENTS.md"), "Be kind, Ann.");
  dir.write("AGENTS.md", "my own words");
  // `--force` writes all six, edited or not.
  const RunResult forced = deploy({"--force"});
  EXPECT_EQ(forced.out, "6 written, 0 skipped\n");
  EXPECT_EQ(read("AGENTS.md"), "Be kind, Ann.");
}

TEST_F(Deploy, AChangedVariableReplacesEveryFileThatUsesIt) {
  ASSERT_EQ(deploy().status, 0);
  std::string config = read(".fennowick/config.toml");
  const std::string ann = "who = 'Ann'";
  // Rewrites the variable in place; `find` relies on SetUp's exact spelling of the line.
  config.replace(config.find(ann), ann.size(), "who = 'Bob'");
  dir.write(".fennowick/config.toml", config);
  const RunResult changed = deploy();
  ASSERT_EQ(changed.status, 0) << changed.err;
  // The command and the instruction use the variable; the links are made again.
  EXPECT_EQ(changed.out, "5 written, 1 skipped\n");
  EXPECT_EQ(read(".alpha/commands/review.md"), "# review\nHello Bob\n");
  EXPECT_EQ(read("AGENTS.md"), "Be kind, Bob.");
  // No temporary files from the writes are left anywhere below the workspace.
  EXPECT_EQ(test::temporaries_below(root), std::vector<fs::path>{});
  // The saved cache vouches for what the files hold now.
  const RunResult again = deploy();
  ASSERT_EQ(again.status, 0) << again.err;
  // Only the three links are written again, and there is no edit warning, so the cache was updated
  // to the new contents.
  EXPECT_EQ(again.out, "3 written, 3 skipped\n");
  EXPECT_THAT(again.err, Not(HasSubstr("manually edited")));
}

// "[+]" marks a file to write and "[@]" a link; the order is commands, skills, MCP, instructions,
// ignore file.
TEST_F(Deploy, DryRunPrintsThePlanInDeployOrderAndTouchesNothing) {
  const RunResult result = deploy({"--dry-run"});
  ASSERT_EQ(result.status, 0) << result.err;
  const std::string r = root.string();
  EXPECT_EQ(result.out,
            "Dry run — no files will be written\n\n"
            "  [+] " +
                r +
                "/.alpha/commands/review.md\n"
                "  [@] " +
                r +
                "/.alpha/skills/pdf/SKILL.md (symlink)\n"
                "  [@] " +
                r +
                "/.alpha/skills/pdf/scripts/run.sh (symlink)\n"
                "  [+] " +
                r +
                "/.alpha/mcp.json\n"
                "  [+] " +
                r +
                "/AGENTS.md\n"
                "  [@] " +
                r +
                "/.alphaignore (symlink)\n"
                "\n6 files would be affected\n");
  // Nothing is created, not even the provider folder or the cache.
  EXPECT_FALSE(fs::exists(root / ".alpha"));
  EXPECT_FALSE(fs::exists(root / "AGENTS.md"));
  EXPECT_FALSE(fs::exists(app / "cache.toml"));
}

// Beta's target renders to `//AGENTS.md`, another spelling of the same path; the plan treats them
// as one path.
TEST_F(Deploy, SharedPathGoesToTheSmallestProviderName) {
  write_config("[providers.beta.instructions]\ntemplate = '" +
               (root / "tpl/instruction.hbs").string() +
               "'\ntarget = '{{dir.workspace}}//AGENTS.md'\n");
  std::string config = read(".fennowick/config.toml");
  // 19 is the length of "targets = ['alpha']"; beta is listed first, yet alpha still wins because
  // the smaller name wins, whatever the listed order.
  config.replace(config.find("targets = ['alpha']"), 19, "targets = ['beta', 'alpha']");
  dir.write(".fennowick/config.toml", config);
  const RunResult result = deploy({"--dry-run"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_THAT(result.out, HasSubstr("  [+] " + root.string() + "/AGENTS.md\n  [x] " +
                                    root.string() + "//AGENTS.md (skipped: alpha wins)\n"));
}

// Mend: a skill switched from link to template mode must not write into its own source.
TEST_F(Deploy, TemplateModeReplacesALinkIntoTheSources) {
  ASSERT_EQ(deploy().status, 0);
  dir.write("tpl/skill.hbs", "rendered {{skill.name}}");
  std::string config = read(".fennowick/config.toml");
  // 25 is the length of "[providers.alpha.skills]\n"; the header is kept and a template line added
  // under it.
  config.replace(
      config.find("[providers.alpha.skills]\n"), 25,
      "[providers.alpha.skills]\ntemplate = '" + (root / "tpl/skill.hbs").string() + "'\n");
  // The first deploy left SKILL.md as a link into `.fennowick`; in template mode the link must be
  // replaced by a file rather than written through.
  dir.write(".fennowick/config.toml", config + "[feature-maps.skill]\nmode = 'template'\n");
  const RunResult result = deploy();
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_FALSE(utils::fs::is_link(root / ".alpha/skills/pdf/SKILL.md"));
  EXPECT_EQ(read(".alpha/skills/pdf/SKILL.md"), "rendered pdf");
  EXPECT_EQ(read(".fennowick/skills/pdf/SKILL.md"), "---\nname: pdf\ndescription: d\n---\nUse it");
}

TEST_F(Deploy, GitignoreRegionOnlyWhenAsked) {
  ASSERT_EQ(deploy().status, 0);
  EXPECT_FALSE(fs::exists(root / ".gitignore"));
  // An existing `.gitignore`: its own lines must stay beside the added region.
  dir.write(".gitignore", "node_modules/\n");
  ASSERT_EQ(deploy({"--gitignore"}).status, 0);
  const std::string text = read(".gitignore");
  EXPECT_THAT(text, HasSubstr("node_modules/\n"));
  EXPECT_THAT(text, HasSubstr("#region fennowick\n"));
  EXPECT_THAT(text, HasSubstr(".alpha/commands/\n"));
  EXPECT_THAT(text, HasSubstr("AGENTS.md\n"));
  EXPECT_THAT(text, HasSubstr("#endregion fennowick"));
}

TEST_F(Deploy, UnreadableGitignoreIsAWarning) {
  // A folder where `.gitignore` should be cannot be read as a file.
  dir.mkdir(".gitignore");
  const RunResult result = deploy({"--gitignore"});
  // Only a warning: the exit status stays 0 and all six files are still written.
  EXPECT_EQ(result.status, 0);
  EXPECT_THAT(result.err, HasSubstr("[ WARN] Failed to update .gitignore: "));
  EXPECT_EQ(result.out, "6 written, 0 skipped\n");
}

TEST_F(Deploy, NoProvidersDeploysNothing) {
  // An empty `targets` list warns and deploys nothing, with exit status 0.
  dir.write(".fennowick/config.toml", "features = ['command']\ntargets = []\n");
  const RunResult result = deploy();
  EXPECT_EQ(result.status, 0);
  EXPECT_THAT(result.err, HasSubstr("[ WARN] No providers configured — nothing to deploy. Add "
                                    "providers to config.toml."));
  EXPECT_EQ(result.out, "Nothing deployed\n");
}

TEST_F(Deploy, EnabledKindsLoadTheirSourcesEvenWithoutProvidersAndDisabledOnesDoNot) {
  // With `mcp` enabled and its source removed, loading fails even though there is no provider to
  // deploy to.
  fs::remove(app / "mcp.jsonc");
  // A command without front matter, which would fail to load; with commands disabled it is never
  // read.
  dir.write(".fennowick/commands/bad.md", "# no front matter");
  dir.write(".fennowick/config.toml", "features = ['mcp']\ntargets = []\n");
  const RunResult enabled = deploy();
  EXPECT_EQ(enabled.status, 1);
  EXPECT_THAT(enabled.err, HasSubstr("    unable to load mcp feature\n    failed to read MCP "
                                     "config file\n"));
  // Only the instruction kind is enabled, so the bad command and the missing MCP source are both
  // ignored.
  dir.write(".fennowick/config.toml", "features = ['instruction']\ntargets = []\n");
  const RunResult disabled = deploy();
  EXPECT_EQ(disabled.status, 0) << disabled.err;
  EXPECT_EQ(disabled.out, "Nothing deployed\n");
}

TEST_F(Deploy, MissingEnvFileFailsFirst) {
  const RunResult result = deploy({"--env", "nope.env"});
  EXPECT_EQ(result.status, 1);
  EXPECT_THAT(result.err, HasSubstr("Failed to complete 'deploy' command\nCaused by:\n    load "
                                    "env file 'nope.env': file not found"));
  // The env file is checked before the user configuration folder is created.
  EXPECT_FALSE(fs::exists(root / "user-config"));
}

// Bad input: the fatal report names the fault, and files not yet written stay as they were.
TEST_F(Deploy, BadInputFailsWithItsReport) {
  // `spoil` breaks one thing in a fresh workspace; `causes` are the lines expected in order under
  // "Caused by:", each indented by four spaces.
  struct Case {
    const char* name;
    std::function<void(Deploy&)> spoil;
    std::vector<std::string> causes;
  };
  const std::string r = root.string();
  const Case cases[] = {
      {"broken mcp.jsonc",
       [](Deploy& d) { d.dir.write(".fennowick/mcp.jsonc", "{servers: "); },
       {"unable to load mcp feature", "failed to parse MCP config from JSON"}},
      {"command without front matter",
       [](Deploy& d) { d.dir.write(".fennowick/commands/bad.md", "# no front matter"); },
       {"unable to load command feature", "failed to parse markdown metadata"}},
      {"missing local template",
       [](Deploy& d) { fs::remove(d.root / "tpl/command.hbs"); },
       {"Template file not found for alpha provider at " + r + "/tpl/command.hbs"}},
      {"provider without target",
       [](Deploy& d) {
         std::string config = d.read(".fennowick/config.toml");
         // Replaces the six characters of "target" with "#arget", turning the commands target line
         // into a TOML comment.
         config.replace(config.find("target = '{{dir.workspace}}/.alpha/commands"), 6, "#arget");
         d.dir.write(".fennowick/config.toml", config);
       },
       {"Target config not found for provider alpha"}},
      {"target that is a directory",
       [](Deploy& d) { d.dir.mkdir(".alpha/commands/review.md"); },
       {"failed to write file in " + r + "/.alpha/commands/review.md"}},
  };
  // Each case deletes the sources, the provider folder and AGENTS.md, then rebuilds them with
  // SetUp, so no case sees another's damage.
  for (const Case& c : cases) {
    fs::remove_all(app);
    fs::remove_all(root / ".alpha");
    fs::remove(root / "AGENTS.md");
    SetUp();
    // A pre-existing AGENTS.md that must survive: every case fails before the instructions are
    // written.
    dir.write("AGENTS.md", "kept");
    c.spoil(*this);
    const RunResult result = deploy();
    EXPECT_EQ(result.status, 1) << c.name;
    std::string expected = "Failed to complete 'deploy' command\nCaused by:\n";
    for (const std::string& cause : c.causes)
      expected += "    " + cause + "\n";
    EXPECT_THAT(result.err, HasSubstr(expected)) << c.name;
    EXPECT_EQ(read("AGENTS.md"), "kept") << c.name;
    // No cache is saved after a failed run.
    EXPECT_FALSE(fs::exists(app / "cache.toml")) << c.name;
  }
}

TEST_F(Deploy, InteractiveRunAsksAboutGitignoreAndEndsWithTheSummary) {
  const std::vector<std::string> argv = {fennowick_binary().string(), "deploy", "--offline"};
  // Without `FENNOWICK_CI`, and on a terminal, so the gitignore question is asked.
  RunOptions options{.cwd = root, .env = {{"XDG_CONFIG_HOME", (root / "user-config").string()}}};
  // Down-arrow to "Yes", then Enter.
  const RunResult first = run_in_pty(argv, options, {{".gitignore?", "\x1b[B\r"}});
  EXPECT_EQ(first.status, 0) << first.out;
  // Six paths are offered, matching the six written.
  EXPECT_THAT(first.out, HasSubstr("Add 6 deployed path(s) to .gitignore?"));
  EXPECT_THAT(first.out, HasSubstr("6 written, 0 skipped"));
  EXPECT_THAT(read(".gitignore"), HasSubstr("#region fennowick\n"));
  // Nothing new to write apart from the links: the prompt comes again only because links
  // count as written; answering No leaves the file as it is.
  const std::string before = read(".gitignore");
  // Enter alone takes the default answer, which leaves `.gitignore` as it was.
  const RunResult second = run_in_pty(argv, options, {{".gitignore?", "\r"}});
  EXPECT_EQ(second.status, 0) << second.out;
  EXPECT_EQ(read(".gitignore"), before);
}

TEST_F(Deploy, AnInteractiveRunThatWroteNothingDoesNotAskAboutGitignore) {
  // Only template-mode files, so a second run has nothing to write (links always count).
  dir.write(".fennowick/config.toml",
            "features = ['command']\ntargets = ['alpha']\n[providers.alpha.commands]\n"
            "template = '" +
                (root / "tpl/command.hbs").string() +
                "'\ntarget = '{{dir.workspace}}/.alpha/commands/{{command.name}}.md'\n");
  // The first run is told not to touch `.gitignore`, so only the pseudo-terminal run could ask.
  ASSERT_EQ(deploy({"--no-gitignore"}).status, 0);
  RunOptions options{.cwd = root, .env = {{"XDG_CONFIG_HOME", (root / "user-config").string()}}};
  // Enter would answer the question, were it asked.
  const RunResult result = run_in_pty({fennowick_binary().string(), "deploy", "--offline"}, options,
                                      {{".gitignore?", "\r"}});
  EXPECT_EQ(result.status, 0) << result.out;
  // The command is unchanged, so nothing is written and the question never appears.
  EXPECT_THAT(result.out, HasSubstr("0 written, 1 skipped"));
  EXPECT_THAT(result.out, Not(HasSubstr(".gitignore?")));
  EXPECT_FALSE(fs::exists(root / ".gitignore"));
}

TEST_F(Deploy, UnreachableRegistryAtATerminalFailsTheSpinnerAndGoesOn) {
  // A proxy on a closed local port makes the registry unreachable at once.
  RunOptions options{.cwd = root,
                     .env = {{"XDG_CONFIG_HOME", (root / "user-config").string()},
                             {"https_proxy", "http://127.0.0.1:1"},
                             {"HTTPS_PROXY", "http://127.0.0.1:1"},
                             {"no_proxy", std::nullopt},
                             {"NO_PROXY", std::nullopt}}};
  const RunResult result =
      run_in_pty({fennowick_binary().string(), "deploy", "--no-gitignore"}, options);
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_THAT(result.out, HasSubstr("Fetching provider registry…"));
  // The prompt kit wraps lines at the terminal width.
  EXPECT_THAT(result.out, HasSubstr("Could not reach registry: Failed to fetch registry from"));
  EXPECT_THAT(result.out, HasSubstr("Failed to fetch provider registry: "));
  EXPECT_THAT(result.out, HasSubstr("falling back to local cache"));
  // The registry failure only falls back to the local cache; all six files still deploy.
  EXPECT_THAT(result.out, HasSubstr("6 written, 0 skipped"));
  EXPECT_THAT(result.out, Not(HasSubstr(".gitignore?")));
}

// A command body of nested loops stops at the output budget instead of filling the memory,
// and nothing is written for it; a large but real command still deploys.
TEST_F(Deploy, ACommandPastTheOutputBudgetFailsAndALargeOneDeploys) {
  // Twenty-six nested loops over `@root.dir`: if it holds two entries, the 16-byte body repeats
  // 2^26 times, 1 GiB of output, well past the 64 MiB budget.
  std::string bomb;
  for (int i = 0; i < 26; ++i)
    bomb += "{{#each @root.dir}}";
  bomb += "0123456789abcdef";
  for (int i = 0; i < 26; ++i)
    bomb += "{{/each}}";
  dir.write(".fennowick/commands/bomb.md", "---\nname: bomb\ndescription: d\n---\n" + bomb);
  const RunResult bombed = deploy();
  EXPECT_EQ(bombed.status, 1);
  EXPECT_THAT(bombed.err, HasSubstr("Render error in template \"command bomb\": template output "
                                    "exceeds 64 MiB"));
  // The failed command leaves no file at its target.
  EXPECT_FALSE(fs::exists(root / ".alpha/commands/bomb.md"));
  // 10 MiB of body stays under the budget and is written in full inside the command template's
  // heading and newline.
  const std::string large(10 * 1024 * 1024, 'L');
  dir.write(".fennowick/commands/bomb.md", "---\nname: bomb\ndescription: d\n---\n" + large);
  const RunResult result = deploy();
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(read(".alpha/commands/bomb.md"), "# bomb\n" + large + "\n");
}

// Folder names hold what HTML would escape: the paths in the configuration and the targets
// are paths, so a scaffolded workspace deploys into itself wherever it lives.
TEST(DeployUnderAnyFolder, AScaffoldedWorkspaceDeploysIntoItself) {
  // Each folder name holds a character that HTML escaping would change; the workspace lives below
  // it.
  for (const char* folder : {"Q&A", "it's", "a=b"}) {
    SCOPED_TRACE(folder);
    TempDir dir;
    const fs::path root = dir.mkdir(std::string(folder) + "/ws");
    const std::map<std::string, std::optional<std::string>> env = {
        {"XDG_CONFIG_HOME", (dir.path() / "user-config").string()}, {"FENNOWICK_CI", "1"}};
    // Scaffolds a workspace with five kinds and the provider mycode, then deploys it unchanged.
    const RunResult init =
        run_fennowick({"init", "--template", "advanced", "--features",
                       "command,instruction,mcp,skill,agent-ignore", "--targets", "mycode"},
                      {.cwd = root, .env = env});
    ASSERT_EQ(init.status, 0) << init.err;
    const RunResult result = run_fennowick({"deploy", "--offline"}, {.cwd = root, .env = env});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "5 written, 0 skipped\n");
    // The rendered command holds no `&`, so no escaped path text reached it.
    EXPECT_THAT(read_file(root / ".mycode/commands/hello.md"), Not(HasSubstr("&")));
    EXPECT_TRUE(fs::exists(root / ".mycode/instructions.md"));
    EXPECT_TRUE(fs::exists(root / ".mycode/mcp.json"));
    // Nothing lands in a sibling folder named with an entity.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
  }
}

}  // namespace
}  // namespace fennowick::test
