// Runs at a terminal with one of the standard streams redirected: questions only where they
// can be seen, listings where the redirect sends them.
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/project_test.hpp"
#include "support/pty.hpp"

namespace fennowick::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

class Redirected : public ProjectTest {
 protected:
  Redirected() {
    dir.write("project/.fennowick/config.toml",
              "features = [\"skill\", \"command\"]\ntargets = []\n[variables]\nwho = \"me\"\n");
    dir.write("project/.fennowick/skills/demo/SKILL.md",
              "---\nname: demo\ndescription: A demo skill.\n---\nBody\n");
    dir.write("project/.fennowick/commands/go.md",
              "---\nname: go\ndescription: Go now.\n---\nGo.\n");
  }

  // `line` run by /bin/sh at a terminal in the project, "$0" naming the binary.
  RunResult in_shell(const std::string& line) const {
    return run_in_pty({"/bin/sh", "-c", line, fennowick_binary().string()},
                      {.cwd = root, .columns = 80});
  }

  std::string file(const std::string& name) const { return read_file(root / name); }
};

TEST_F(Redirected, AQuestionIsNotAskedWhenStandardErrorIsNoTerminal) {
  FENNOWICK_SKIP_WITHOUT_PTY();
  // At a terminal `skills rm` asks before it removes; here it may not, as nobody sees it.
  const auto result = in_shell("exec \"$0\" skills rm demo --no-deploy 2>log.txt");
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_FALSE(exists(".fennowick/skills/demo"));
  EXPECT_THAT(file("log.txt"), HasSubstr("[ INFO] Removed "));
  EXPECT_THAT(file("log.txt"), Not(HasSubstr("This cannot be undone.")));
  EXPECT_THAT(result.out, Not(HasSubstr("This cannot be undone.")));
}

TEST_F(Redirected, ListingsAndViewsGoToTheFileStandardOutputNames) {
  FENNOWICK_SKIP_WITHOUT_PTY();
  struct Case {
    std::string args;
    std::string expected;  // the start of what lands in the file
  };
  for (const Case& c :
       {Case{"skills ls", "demo — A demo skill.\n"}, Case{"commands ls", "go — Go now.\n"},
        Case{"skills ls --content", "demo — A demo skill.\n       Body\n"},
        Case{"commands ls --command nope", "No commands found.\n"},
        Case{"config", "=== Merged App Config ===\n"},
        Case{"config global", "features = [\"skill\", \"command\"]\n"}}) {
    const auto result = in_shell("exec \"$0\" " + c.args + " >out.txt");
    EXPECT_EQ(result.status, 0) << c.args << ": " << result.out;
    const std::string out = file("out.txt");
    EXPECT_EQ(out.substr(0, c.expected.size()), c.expected) << c.args << ": " << out;
    EXPECT_THAT(out, Not(HasSubstr("\x1b["))) << c.args;
  }
  // The closing line is the prompt kit's, on the terminal.
  const auto closing = in_shell("exec \"$0\" skills ls >out.txt");
  EXPECT_THAT(closing.out, HasSubstr("1 skill(s)"));
  EXPECT_THAT(closing.out, Not(HasSubstr("A demo skill.")));
}

TEST_F(Redirected, ADeployThatDidItsWorkIsNotFailedByItsSummary) {
#ifdef _WIN32
  GTEST_SKIP() << "/bin/sh and /dev/full are POSIX";
#endif
  for (const char* redirect : {">/dev/full", ">&-"}) {
    const auto result =
        run_process({"/bin/sh", "-c", std::string("exec \"$0\" --ci deploy --offline ") + redirect,
                     fennowick_binary().string()},
                    {.cwd = root});
    EXPECT_EQ(result.status, 0) << redirect << ": " << result.err;
    EXPECT_TRUE(exists(".fennowick/cache.toml")) << redirect;
    // What the command makes for the reader still fails when it cannot be written.
    const auto plan = run_process(
        {"/bin/sh", "-c", std::string("exec \"$0\" --ci deploy --offline --dry-run ") + redirect,
         fennowick_binary().string()},
        {.cwd = root});
    EXPECT_EQ(plan.status, 1) << redirect;
  }
}

TEST_F(Redirected, AnUndeploySummaryAtATerminalIsNotItsProduct) {
  FENNOWICK_SKIP_WITHOUT_PTY();
  const auto result = in_shell("exec \"$0\" undeploy --force >/dev/full");
  EXPECT_EQ(result.status, 0) << result.out;
}

}  // namespace
}  // namespace fennowick::test
