// The main body at a terminal: prompt-kit lines instead of log records.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/pty.hpp"
#include "support/temp_dir.hpp"

namespace fennowick::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

TEST(Interactive, FatalReportIsAnErrorLineAndACancelLine) {
  TempDir dir;
  const auto result = run_in_pty({fennowick_binary().string(), "deploy"}, {.cwd = dir.path()});
  EXPECT_EQ(result.status, 1);
  EXPECT_THAT(result.out, HasSubstr("Failed to complete 'deploy' command"));
  EXPECT_THAT(result.out, HasSubstr("Caused by:"));
  EXPECT_THAT(result.out, HasSubstr("Fatal error"));
  EXPECT_THAT(result.out, Not(HasSubstr("[ERROR]")));
}

TEST(Interactive, CiModeKeepsLogRecordsAtATerminal) {
  TempDir dir;
  const auto result = run_in_pty({fennowick_binary().string(), "--ci", "deploy"},
                                 {.cwd = dir.path(), .env = {{"NO_COLOR", "1"}}});
  EXPECT_EQ(result.status, 1);
  EXPECT_THAT(result.out, HasSubstr("[ERROR] Failed to complete 'deploy' command"));
  EXPECT_THAT(result.out, Not(HasSubstr("Fatal error")));
}

}  // namespace
}  // namespace fennowick::test
