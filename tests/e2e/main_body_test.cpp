// The main body as users meet it: statuses, streams and the fatal report.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/process.hpp"
#include "support/temp_dir.hpp"

namespace fennowick::test {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

TEST(MainBody, VersionAndHelpGoToStandardOutput) {
  const auto version = run_fennowick({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_THAT(version.out, HasSubstr("0.1.3"));
  EXPECT_EQ(version.err, "");

  const auto bare = run_fennowick({});
  EXPECT_EQ(bare.status, 0);
  EXPECT_THAT(bare.out, HasSubstr("An agent configuration manager and templater"));
  EXPECT_EQ(bare.err, "");
}

TEST(MainBody, ArgumentErrorsEndWithStatusTwo) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--bogus"},
                                               {"deploy", "--version"},
                                               {"deploy", "-f", "-f"},
                                               {"deploy", "--gitignore", "--no-gitignore"},
                                               {"skills"},
                                               {"gen-completions"},
                                               {"--", "deploy", "--force"},
                                               {"skills", "new", "x", "-d", "--force"}}) {
    const auto result = run_fennowick(args);
    EXPECT_EQ(result.status, 2) << args.front();
    EXPECT_EQ(result.out, "") << args.front();
    EXPECT_NE(result.err, "") << args.front();
  }
}

TEST(MainBody, FatalReportInAPipe) {
  TempDir dir;
  const auto result =
      run_fennowick({"gen-completions", "-s", "zsh", "--to", "missing"}, {.cwd = dir.path()});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_THAT(result.err,
              StartsWith("[ERROR] Failed to write completion to a file\nCaused by:\n    "));
  EXPECT_THAT(result.err, HasSubstr("No such file or directory"));
}

TEST(MainBody, CompletionScriptThatCannotBeWrittenIsAFailure) {
  const auto result = run_process(
      {"/bin/sh", "-c", "exec \"$0\" gen-completions -s bash > /dev/full", fennowick_binary()});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err,
            "[ERROR] Failed to write completion to standard output\nCaused by:\n    No space left "
            "on device\n");
}

TEST(MainBody, CompletionScriptToStandardOutput) {
  const auto result = run_fennowick({"gen-completions", "-s", "bash"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_THAT(result.out, HasSubstr("complete -F _fennowick fennowick\n"));
}

TEST(MainBody, QuietStillReportsFailures) {
  TempDir dir;
  const auto result = run_fennowick({"-q", "config"}, {.cwd = dir.path()});
  EXPECT_EQ(result.status, 1);
  EXPECT_THAT(result.err,
              StartsWith("[ERROR] Failed to complete 'config' command\nCaused by:\n    No "
                         ".fennowick directory found. Run `fennowick init` to initialise a "
                         "workspace.\n"));
}

TEST(MainBody, CiModeFromEnvironmentRefusesInteractiveEditing) {
  TempDir dir;
  dir.mkdir(".fennowick");
  const auto result = run_fennowick({"config", "global", "--edit"},
                                    {.cwd = dir.path(), .env = {{"FENNOWICK_CI", "Yes"}}});
  EXPECT_EQ(result.status, 1);
  EXPECT_THAT(result.err, HasSubstr("    Interactive editing requires a terminal. Run this command "
                                    "in a TTY or edit the config file manually."));
}

TEST(MainBody, AppConfigCannotBeEdited) {
  TempDir dir;
  dir.mkdir(".fennowick");
  const auto result = run_fennowick({"config", "--edit", "--ci"}, {.cwd = dir.path()});
  EXPECT_EQ(result.status, 1);
  EXPECT_THAT(result.err,
              HasSubstr("Failed to complete 'config' command\nCaused by:\n    The `app` config is "
                        "derived from global and local configs and cannot be edited directly. Use "
                        "`fennowick config global --edit` or `fennowick config local --edit` "
                        "instead.\n"));
}

}  // namespace
}  // namespace fennowick::test
