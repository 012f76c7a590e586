// A deploy at a terminal against a slow registry: the provider files download under a
// spinner with a count, and keys typed meanwhile answer nothing.
#include <chrono>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "cli/deploy/deploy.hpp"
#include "support/temp_dir.hpp"
#include "unit/cli/interactive_registry.hpp"

namespace fennowick::cli::deploy {
namespace {

namespace fs = std::filesystem;

// Starts a RegistrySession whose forked child runs `deploy` on a workspace with one command and
// the target `alpha`. The registry document, the provider file and its template each answer after
// 300 ms, and keys are typed while the download count still reads 0/1. Once the gitignore question
// shows, a single Enter answers it. The run must end with status 0, with the command rendered to
// out/c.md and no .gitignore written.
constexpr std::string_view TOML = "/v1/providers/alpha/provider.toml";
constexpr std::string_view COMMAND_HBS = "/v1/providers/alpha/command.hbs";

TEST(DeployAtATerminal, KeysTypedWhileProviderFilesDownloadAnswerNoQuestion) {
  test::TempDir dir;
  const fs::path root = dir.path() / "ws";
  dir.write("ws/.fennowick/config.toml", "features = ['command']\ntargets = ['alpha']\n");
  dir.write("ws/.fennowick/commands/c.md", "---\nname: c\ndescription: d\n---\nHi");
  const test::ClientEnvScope config_home{
      test::EnvChanges{{"XDG_CONFIG_HOME", (dir.path() / "config").string()}}};
  // The child is forked here but blocks in `handoff.receive()` until `publish` below, so all three
  // routes are registered before deploy makes any request.
  test::RegistrySession run(test::interactive_child([&](const RegistrySource& source) {
                              DeployOptions options;
                              options.dir = root;
                              run_deploy(options, source.policy);
                            }),
                            {120, 40});
  test::HttpsServer& server = run.registry.server;
  // Each route answers only after 300 ms, which keeps the fetch spinner on screen long enough for
  // the keys typed below to arrive during the download.
  const auto slow = [&](std::string_view path, std::string body) {
    server.serve(std::string(path), {.status = 200,
                                     .body = std::move(body),
                                     .headers = {},
                                     .delay = std::chrono::milliseconds(300)});
  };
  // The provider's template URL points back at this same server, and its target renders the
  // command named `c` to ws/out/c.md.
  slow(TOML, "[providers.alpha.commands]\ntemplate = '" + server.url(COMMAND_HBS) +
                 "'\ntarget = '{{dir.workspace}}/out/{{command.name}}.md'\n");
  slow(COMMAND_HBS, "# {{command.name}}");
  slow("/v1/templates/registry.json",
       R"({"providers": {"alpha": {"path": "v1/providers/alpha/provider.toml"}}})");
  run.publish();
  // Waiting for the 0/1 count before typing makes the keys land inside the fetch rather than
  // before it starts.
  run.session.wait_for("Fetching provider files (0/1)");
  // "j" would move the answer of the next question to "Yes", and Enter would take it.
  run.session.type("j\r");
  run.session.wait_for("Add 1 deployed path(s) to .gitignore?");
  run.session.wait_for("Yes");
  // This Enter meets the question with no earlier key applied, so the question keeps its first
  // answer, which leaves .gitignore unwritten as checked below.
  run.session.type(test::KEY_ENTER);
  const test::RunResult result = run.session.finish();
  ASSERT_EQ(result.status, 0) << result.out;
  EXPECT_EQ(test::read_file(root / "out" / "c.md"), "# c");
  EXPECT_FALSE(fs::exists(root / ".gitignore"));
}

}  // namespace
}  // namespace fennowick::cli::deploy
