// Commands that change the workspace while another run holds it: each waits for the lock, or
// in CI mode fails at once, and leaves the other run's sources alone. The other run is an
// interactive undeploy, which holds the lock while it asks whether to remove the files.
#include <csignal>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/background_run.hpp"
#include "support/process.hpp"
#include "support/pty_session.hpp"
#include "support/temp_dir.hpp"

namespace fennowick::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

constexpr const char* BUSY = "another fennowick run is using this workspace";

class WorkspaceLock : public testing::Test {
 public:
  TempDir dir;
  fs::path root = dir.path();
  fs::path app = root / ".fennowick";

  void SetUp() override {
    dir.write("tpl/md.hbs", "# {{command.name}}\n");
    dir.write(".fennowick/commands/c1.md", "---\nname: c1\ndescription: d\n---\nbody");
    dir.write(".fennowick/config.toml",
              "features = ['command']\ntargets = ['md']\n[providers.md.commands]\ntemplate = '" +
                  (root / "tpl/md.hbs").string() +
                  "'\ntarget = '{{dir.workspace}}/.md/{{command.name}}.md'\n");
    const RunResult deployed = run_fennowick({"--ci", "deploy", "--offline"}, options());
    ASSERT_EQ(deployed.status, 0) << deployed.err;
  }

  RunOptions options() const {
    return {.cwd = root, .env = {{"XDG_CONFIG_HOME", (root / "user-config").string()}}};
  }

  // An undeploy that holds the workspace while it asks its question.
  std::unique_ptr<PtySession> holding_run() const {
    auto held = std::make_unique<PtySession>(
        std::vector<std::string>{fennowick_binary().string(), "undeploy"}, options());
    held->wait_for("Remove 1 deployed file(s)?");
    return held;
  }

  // Declines the held undeploy, which then lets the workspace go.
  static void let_go(PtySession& held) {
    held.type(KEY_ENTER);
    held.wait_for("Undeploy cancelled.");
    EXPECT_EQ(held.finish().status, 0) << held.output();
  }

  // A run that may wait behind the held one: killed when it does not end by itself.
  RunResult run_or_kill(const std::vector<std::string>& args) const {
    BackgroundRun started(args, options());
    if (!eventually([&] { return !started.running(); })) started.signal(SIGKILL);
    return started.finish();
  }
};

TEST_F(WorkspaceLock, CommandsThatChangeTheWorkspaceFailInCiModeWhileAnotherRunHoldsIt) {
  const auto held = holding_run();
  const std::string config = read_file(app / "config.toml");
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--ci", "init", "--force", "--features", "skill"},
           {"--ci", "commands", "new", "c2", "--description", "d", "--no-deploy"},
           {"--ci", "skills", "new", "s1", "--description", "d", "--no-deploy"}}) {
    const RunResult refused = run_or_kill(args);
    EXPECT_EQ(refused.status, 1) << args[1];
    EXPECT_THAT(refused.err, HasSubstr(BUSY)) << args[1];
  }
  EXPECT_EQ(read_file(app / "config.toml"), config);
  EXPECT_TRUE(fs::exists(app / "commands/c1.md"));
  EXPECT_FALSE(fs::exists(app / "commands/c2.md"));
  EXPECT_FALSE(fs::exists(app / "skills/s1"));
  let_go(*held);
  EXPECT_EQ(read_file(root / ".md/c1.md"), "# c1\n");
}

TEST_F(WorkspaceLock, InitForceWaitsForTheOtherRunAndThenReplacesTheConfiguration) {
  const auto held = holding_run();
  BackgroundRun init({"init", "--force", "--features", "skill"}, options());
  ASSERT_TRUE(eventually([&] { return init.err().find(BUSY) != std::string::npos; })) << init.err();
  EXPECT_THAT(init.err(), HasSubstr("waiting for it to finish"));
  EXPECT_TRUE(fs::exists(app / "commands/c1.md"));
  EXPECT_THAT(read_file(app / "config.toml"), HasSubstr("[providers.md.commands]"));
  let_go(*held);
  const RunResult replaced = init.finish();
  EXPECT_EQ(replaced.status, 0) << replaced.err;
  EXPECT_THAT(read_file(app / "config.toml"), HasSubstr("\"skill\""));
  EXPECT_FALSE(fs::exists(app / "commands/c1.md"));
  // The lock file stayed, so a run that waited on it found the new configuration.
  EXPECT_TRUE(fs::exists(app / "workspace.lock"));
}

}  // namespace
}  // namespace fennowick::test
