// Deploys that meet other processes: an editor saving a target meanwhile, Ctrl-C or a kill in
// the middle, a second run on the same workspace. A deploy stops where it opens the provider
// template tpl/held, in the middle of its job, until the test writes the template and lets it
// go on.
#include <csignal>
#include <filesystem>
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
using ::testing::Not;

constexpr const char* HELD_TEMPLATE = "# {{command.name}}\n";
constexpr const char* BUSY = "another fennowick run is using this workspace";

class ConcurrentRuns : public testing::Test {
 public:
  TempDir dir;
  fs::path root = dir.path();
  fs::path app = root / ".fennowick";
  fs::path held_template = root / "tpl/held";

  void SetUp() override {
    dir.write("tpl/json.hbs", "{\"name\": \"{{command.name}}\"}");
    dir.write("tpl/md.hbs", "# {{command.name}} {{var.who}}\n");
    dir.write("tpl/held", "");
    dir.write(".fennowick/commands/c1.md", "---\nname: c1\ndescription: d\n---\nbody");
    dir.write(".fennowick/INSTRUCTIONS.md", "Be kind.");
  }

  // A provider table: `kind` ("commands", "instructions") rendered with `tpl` into `target`.
  std::string provider(const std::string& name, const std::string& kind, const fs::path& tpl,
                       const std::string& target) const {
    return "[providers." + name + "." + kind + "]\ntemplate = '" + tpl.string() +
           "'\ntarget = '{{dir.workspace}}/" + target + "'\n";
  }

  // Commands merged into .alpha/c1.json, and a second provider whose template holds the job.
  std::string merging_and_held() const {
    return provider("alpha", "commands", root / "tpl/json.hbs", ".alpha/{{command.name}}.json") +
           provider("beta", "commands", held_template, ".beta/{{command.name}}.md");
  }

  void write_config(const std::string& features, const std::string& targets, const std::string& who,
                    const std::string& providers) const {
    dir.write(".fennowick/config.toml", "features = [" + features + "]\ntargets = [" + targets +
                                            "]\n[variables]\nwho = '" + who + "'\n" + providers);
  }

  RunOptions options() const {
    RunOptions options{.cwd = root, .env = holding_at("held")};
    options.env["XDG_CONFIG_HOME"] = (root / "user-config").string();
    return options;
  }

  RunResult run(std::vector<std::string> args) const { return run_fennowick(args, options()); }

  // `run` for a run that might wait behind a held deploy: killed when it does not end.
  RunResult run_or_kill(const std::vector<std::string>& args) const {
    BackgroundRun started(args, options());
    if (!eventually([&] { return !started.running(); })) started.signal(SIGKILL);
    return started.finish();
  }

  // A deploy held in its command job once the merge into .alpha/c1.json waits for the commit.
  std::unique_ptr<BackgroundRun> held_deploy() {
    write_config("'command'", "'alpha', 'beta'", "Ann", merging_and_held());
    dir.write(".alpha/c1.json", "{\"mine\": 1}\n");
    auto held =
        std::make_unique<BackgroundRun>(std::vector<std::string>{"deploy", "--offline"}, options());
    EXPECT_TRUE(eventually([&] { return !temporaries_below(root / ".alpha").empty(); }))
        << held->err();
    EXPECT_TRUE(held_at(held_template, *held)) << held->err();
    return held;
  }

  std::string read(const char* relative) const { return read_file(root / relative); }
};

TEST_F(ConcurrentRuns, AnEditSavedWhileADeployRunsIsKept) {
  auto held = held_deploy();
  // Saved in place, at the size the merge read.
  dir.write(".alpha/c1.json", "{\"mine\": 2}\n");
  ASSERT_TRUE(release_held(held_template, HELD_TEMPLATE, *held));
  const RunResult result = held->finish();
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_THAT(result.err, HasSubstr("[ WARN] Target file " + (root / ".alpha/c1.json").string() +
                                    " was manually edited; skipping"));
  EXPECT_EQ(result.out, "1 written, 1 skipped\n");
  EXPECT_EQ(read(".alpha/c1.json"), "{\"mine\": 2}\n");
  EXPECT_EQ(temporaries_below(root), std::vector<fs::path>{});
  // The next deploy merges into what the user saved.
  write_config("'command'", "'alpha'", "Ann",
               provider("alpha", "commands", root / "tpl/json.hbs", ".alpha/c1.json"));
  const RunResult again = run({"deploy", "--offline"});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(read(".alpha/c1.json"), "{\n  \"mine\": 2,\n  \"name\": \"c1\"\n}");
}

class StoppedDeploy : public ConcurrentRuns, public testing::WithParamInterface<int> {};

INSTANTIATE_TEST_SUITE_P(Signal, StoppedDeploy, testing::Values(SIGINT, SIGTERM));

TEST_P(StoppedDeploy, LeavesNoTemporaryAndEndsAsTheSignalDoes) {
  auto held = held_deploy();
  held->signal(GetParam());
  const RunResult result = held->finish();
  EXPECT_EQ(result.status, 128 + GetParam()) << result.err;
  EXPECT_EQ(temporaries_below(root), std::vector<fs::path>{});
  EXPECT_EQ(read(".alpha/c1.json"), "{\"mine\": 1}\n");
}

TEST_F(ConcurrentRuns, ADeployRemovesStaleTemporariesOfItsTargetsAndNothingElse) {
  write_config("'command'", "'alpha'", "Ann",
               provider("alpha", "commands", root / "tpl/md.hbs", ".alpha/{{command.name}}.md"));
  const std::vector<std::string> kept = {
      ".alpha/.c1.md.0123456789abcde.tmp",       ".alpha/.c1.md.0123456789ABCDEF.tmp",
      ".alpha/.c2.md.0123456789abcdef.tmp",      ".alpha/c1.md.0123456789abcdef.tmp",
      ".alpha/.c1.md.0123456789abcdef.tmp.keep", ".beta/.c1.md.0123456789abcdef.tmp",
      ".alpha/.c1.md0123456789abcdef.tmp"};
  for (const std::string& name : kept)
    dir.write(name, "not ours to remove");
  dir.write(".alpha/.c1.md.0123456789abcdef.tmp", "left by a killed run");
  dir.write(".alpha/.c1.md.fedcba9876543210.tmp", "left by another");
  const RunResult result = run({"deploy", "--offline"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_FALSE(fs::exists(root / ".alpha/.c1.md.0123456789abcdef.tmp"));
  EXPECT_FALSE(fs::exists(root / ".alpha/.c1.md.fedcba9876543210.tmp"));
  for (const std::string& name : kept)
    EXPECT_TRUE(fs::exists(root / name)) << name;
  EXPECT_EQ(read(".alpha/c1.md"), "# c1 Ann\n");
}

TEST_F(ConcurrentRuns, FilesAKilledDeployWroteAreNotCalledEdited) {
  const std::string commands =
      provider("alpha", "commands", root / "tpl/md.hbs", ".alpha/{{command.name}}.md");
  write_config("'command'", "'alpha'", "Ann", commands);
  ASSERT_EQ(run({"deploy", "--offline"}).status, 0);
  // The command job lands its file, then the instruction job waits for its template.
  write_config("'command', 'instruction'", "'alpha'", "Bob",
               commands + provider("alpha", "instructions", held_template, "AGENTS.md"));
  BackgroundRun killed({"deploy", "--offline"}, options());
  ASSERT_TRUE(eventually([&] { return read(".alpha/c1.md") == "# c1 Bob\n"; })) << killed.err();
  ASSERT_TRUE(held_at(held_template, killed)) << killed.err();
  killed.signal(SIGKILL);
  EXPECT_EQ(killed.finish().status, 128 + SIGKILL);
  EXPECT_TRUE(fs::exists(app / "cache.journal"));
  // Back to the rendering the cache records: the file holds the program's own content.
  write_config("'command'", "'alpha'", "Ann", commands);
  const RunResult result = run({"deploy", "--offline"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_THAT(result.err, Not(HasSubstr("manually edited")));
  EXPECT_EQ(result.out, "1 written, 0 skipped\n");
  EXPECT_EQ(read(".alpha/c1.md"), "# c1 Ann\n");
  EXPECT_FALSE(fs::exists(app / "cache.journal"));
}

TEST_F(ConcurrentRuns, ASecondRunFailsInCiModeAndWaitsOtherwise) {
  auto held = held_deploy();
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--ci", "deploy", "--offline"},
                                             {"--ci", "undeploy"},
                                             {"--ci", "commands", "rm", "c1", "--no-deploy"}}) {
    const RunResult refused = run_or_kill(args);
    EXPECT_EQ(refused.status, 1) << args[1];
    EXPECT_THAT(refused.err, HasSubstr(BUSY)) << args[1];
  }
  EXPECT_TRUE(fs::exists(app / "commands/c1.md"));
  BackgroundRun waiting({"deploy", "--offline"}, options());
  ASSERT_TRUE(eventually([&] { return waiting.err().find(BUSY) != std::string::npos; }));
  EXPECT_THAT(waiting.err(), HasSubstr("waiting for it to finish"));
  ASSERT_TRUE(release_held(held_template, HELD_TEMPLATE, *held));
  EXPECT_EQ(held->finish().status, 0);
  // The second run goes on only now, and its job waits for the template in its turn.
  ASSERT_TRUE(release_held(held_template, HELD_TEMPLATE, waiting));
  const RunResult second = waiting.finish();
  EXPECT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(temporaries_below(root), std::vector<fs::path>{});
}

TEST_F(ConcurrentRuns, AnInteractiveRunWaitsBehindASpinner) {
  auto held = held_deploy();
  PtySession waiting({fennowick_binary().string(), "deploy", "--offline", "--no-gitignore"},
                     options());
  waiting.wait_for("Waiting for another fennowick run to finish");
  ASSERT_TRUE(release_held(held_template, HELD_TEMPLATE, *held));
  EXPECT_EQ(held->finish().status, 0);
  ASSERT_TRUE(release_held(held_template, HELD_TEMPLATE));
  EXPECT_EQ(waiting.finish().status, 0);
}

}  // namespace
}  // namespace fennowick::test
