// The main body as users meet it: statuses, streams and the fatal report.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/process.hpp"
#include "support/temp_dir.hpp"

namespace fennowick::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// Both runs must succeed, write only to standard output and leave standard error empty; a run with
// no arguments shows the help text.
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

// Each list is a misuse that the argument parser rejects before any command runs: status 2,
// nothing on standard output, a message on standard error.
TEST(MainBody, ArgumentErrorsEndWithStatusTwo) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--bogus"},
                                               {"deploy", "--version"},
                                               {"--ci=true"},
                                               {"deploy", "-f", "-f"},
                                               {"deploy", "--gitignore", "--no-gitignore"},
                                               {"skills"},
                                               {"gen-completions"},
                                               {"--", "deploy", "--force"},
                                               {"skills", "new", "x", "-d", "--force"}}) {
    const auto result = run_fennowick(args);
    // The first argument labels the failing case, because every pass of the loop otherwise reports
    // the same expectation.
    EXPECT_EQ(result.status, 2) << args.front();
    EXPECT_EQ(result.out, "") << args.front();
    EXPECT_NE(result.err, "") << args.front();
  }
}

// The run is in a fresh temporary folder, so the path given to --to cannot be written to. The
// report starts with the top-level message, then "Caused by:" and the system's reason indented by
// four spaces, all on standard error.
TEST(MainBody, FatalReportInAPipe) {
  TempDir dir;
  const auto result =
      run_fennowick({"gen-completions", "-s", "zsh", "--to", "missing"}, {.cwd = dir.path()});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_THAT(result.err,
              StartsWith("[ERROR] Failed to write completion to a file\nCaused by:\n    "));
#ifndef _WIN32  // Windows has a text of its own for a missing folder on the way.
  EXPECT_THAT(result.err, HasSubstr("No such file or directory"));
#endif
}

// Runs fennowick with `args` in `cwd`, its standard output redirected as `redirect` (shell
// text, run by /bin/sh) says.
RunResult run_redirected(const std::vector<std::string>& args, const std::string& redirect,
                         const std::filesystem::path& cwd) {
  // After the script text, sh binds the binary's path to "$0" and the remaining arguments to "$@".
  // exec replaces the shell with fennowick, so the redirect applies to the program itself and the
  // status returned is the program's own.
  std::vector<std::string> argv{"/bin/sh", "-c", "exec \"$0\" --ci \"$@\" " + redirect,
                                fennowick_binary().string()};
  // Arguments appended after the binary's path become "$1" and onwards inside the script.
  argv.insert(argv.end(), args.begin(), args.end());
  return run_process(argv, {.cwd = cwd});
}

// Every command that prints, in a workspace that has something to print.
const std::vector<std::vector<std::string>> PRINTING_COMMANDS{{"config", "--json"},
                                                              {"config"},
                                                              {"config", "global"},
                                                              {"config", "global", "--json"},
                                                              {"skills", "ls"},
                                                              {"skills", "ls", "--json"},
                                                              {"commands", "ls"},
                                                              {"commands", "ls", "--content"},
                                                              {"undeploy", "--dry-run"},
                                                              {"deploy", "--dry-run", "--offline"},
                                                              {"gen-completions", "-s", "fish"}};

// A workspace holding one skill and one command, with no targets, so each of PRINTING_COMMANDS has
// something to print.
struct PrintingWorkspace : TempDir {
  PrintingWorkspace() {
    write(".fennowick/config.toml", "features = [\"skill\", \"command\"]\ntargets = []\n");
    write(".fennowick/skills/demo/SKILL.md", "---\nname: demo\ndescription: A demo.\n---\nBody\n");
    write(".fennowick/commands/go.md", "---\nname: go\ndescription: Go.\n---\nGo now.\n");
  }
};

// /dev/full can be opened, but every write to it fails with "No space left on device". Every
// printing command must therefore end with status 1 and report the failed write as the cause.
TEST(MainBody, OutputThatCannotBeWrittenIsAFailure) {
#ifdef _WIN32
  GTEST_SKIP() << "/bin/sh, /dev/full and named pipes are POSIX";
#endif
  PrintingWorkspace dir;
  for (const auto& args : PRINTING_COMMANDS) {
    const auto result = run_redirected(args, "> /dev/full", dir.path());
    EXPECT_EQ(result.status, 1) << args.front() << ": " << result.err;
    EXPECT_THAT(result.err, HasSubstr("Caused by:\n    failed to write to standard output\n    No "
                                      "space left on device\n"))
        << args.front();
  }
  // Pairs an argument list with the words expected after "Failed to". A bare run reports "print
  // help", while --help, --version and the help subcommand share "print help or version".
  struct Help {
    std::vector<std::string> args;
    std::string what;
  };
  for (const Help& help : {Help{{}, "print help"}, Help{{"--help"}, "print help or version"},
                           Help{{"--version"}, "print help or version"},
                           Help{{"help", "deploy"}, "print help or version"}}) {
    const auto result = run_redirected(help.args, "> /dev/full", dir.path());
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_EQ(result.err, "[ERROR] Failed to " + help.what +
                              "\nCaused by:\n    failed to write to standard output\n    No "
                              "space left on device\n");
  }
  // Printing a completion script needs no workspace, so this run is given no working directory of
  // its own.
  const auto completion = run_redirected({"gen-completions", "-s", "bash"}, "> /dev/full", {});
  EXPECT_EQ(completion.status, 1);
  EXPECT_EQ(completion.err,
            "[ERROR] Failed to write completion to standard output\nCaused by:\n    failed to "
            "write to standard output\n    No space left on device\n");
}

// A write into a pipe whose reader has gone fails as a broken pipe. The program must take that as
// the reader having stopped: exit 0 and print no error report.
TEST(MainBody, AReaderThatClosedThePipeEndsTheRunQuietly) {
#ifdef _WIN32
  GTEST_SKIP() << "/bin/sh, /dev/full and named pipes are POSIX";
#endif
  PrintingWorkspace dir;
  // A pipe whose only reader is gone before the program writes: the fifo is opened at both
  // ends, standard output goes to it, then the reading end is closed.
  ASSERT_EQ(run_process({"/bin/sh", "-c", "mkfifo fifo"}, {.cwd = dir.path()}).status, 0);
  for (const auto& args : PRINTING_COMMANDS) {
    // Opening the fifo read-write on descriptor 3 first keeps the write-only open of standard
    // output from blocking while it waits for a reader.
    const auto result = run_redirected(args, "3<>fifo >fifo 3<&-", dir.path());
    EXPECT_EQ(result.status, 0) << args.front() << ": " << result.err;
    EXPECT_THAT(result.err, Not(HasSubstr("[ERROR]"))) << args.front();
  }
  // Help output is held to the same rule: status 0 and an empty standard error.
  for (const std::vector<std::string>& help : {std::vector<std::string>{}, {"--help"}}) {
    const auto result = run_redirected(help, "3<>fifo >fifo 3<&-", dir.path());
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
  }
}

// With a writable standard output the bash script is printed, ending with the line that registers
// the completion function.
TEST(MainBody, CompletionScriptToStandardOutput) {
  const auto result = run_fennowick({"gen-completions", "-s", "bash"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_THAT(result.out, HasSubstr("complete -F _fennowick fennowick\n"));
}

// The fresh folder has no .fennowick directory, so config fails. -q must not hide the failure
// report or its cause.
TEST(MainBody, QuietStillReportsFailures) {
  TempDir dir;
  const auto result = run_fennowick({"-q", "config"}, {.cwd = dir.path()});
  EXPECT_EQ(result.status, 1);
  EXPECT_THAT(result.err,
              StartsWith("[ERROR] Failed to complete 'config' command\nCaused by:\n    No "
                         ".fennowick directory found. Run `fennowick init` to initialise a "
                         "workspace.\n"));
}

// FENNOWICK_CI set to "Yes" turns on CI mode without the --ci flag. Creating .fennowick lets the
// command get past the workspace lookup, so the failure comes from the refusal to edit without a
// terminal.
TEST(MainBody, CiModeFromEnvironmentRefusesInteractiveEditing) {
  TempDir dir;
  dir.mkdir(".fennowick");
  const auto result = run_fennowick({"config", "global", "--edit"},
                                    {.cwd = dir.path(), .env = {{"FENNOWICK_CI", "Yes"}}});
  EXPECT_EQ(result.status, 1);
  EXPECT_THAT(result.err, HasSubstr("    Interactive editing requires a terminal. Run this command "
                                    "in a TTY or edit the config file manually."));
}

// Both --ci and --edit are given, yet the expected cause is the refusal to edit the derived app
// config, so that check must come before the terminal check.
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
