// The main body at a terminal: prompt-kit lines instead of log records.
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/pty.hpp"
#include "support/temp_dir.hpp"
#include "utils/text.hpp"

namespace fennowick::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Run from an empty temporary folder, deploy fails with status 1. Without --ci at a terminal the
// report is expected as prompt-style lines ("Caused by:", "Fatal error"), not as a log record, so
// "[ERROR]" must not appear.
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
  // --ci keeps the log-record form even at a terminal. NO_COLOR is set so that the "[ERROR]"
  // prefix can be matched as plain text.
  const auto result = run_in_pty({fennowick_binary().string(), "--ci", "deploy"},
                                 {.cwd = dir.path(), .env = {{"NO_COLOR", "1"}}});
  EXPECT_EQ(result.status, 1);
  EXPECT_THAT(result.out, HasSubstr("[ERROR] Failed to complete 'deploy' command"));
  EXPECT_THAT(result.out, Not(HasSubstr("Fatal error")));
}

TEST(Interactive, HelpIsWrappedBetweenWordsAtTheTerminalsWidth) {
  // Skips the test where no pseudo-terminal can be opened.
  FENNOWICK_SKIP_WITHOUT_PTY();
  TempDir dir;
  // At 40 columns the help has to wrap. At 200 the test checks that long lines are not broken
  // early.
  for (unsigned short columns : {40, 200}) {
    const auto result = run_in_pty({fennowick_binary().string(), "deploy", "--help"},
                                   {.cwd = dir.path(), .columns = columns});
    ASSERT_EQ(result.status, 0) << result.out;
    std::istringstream lines(result.out);
    std::size_t longest = 0;
    std::vector<std::string> words;
    for (std::string line; std::getline(lines, line);) {
      // Pseudo-terminal output ends lines with "\r\n", and getline leaves the "\r" behind, which
      // would add one to each line's count.
      if (line.ends_with('\r')) line.pop_back();
      // The width is measured with utils::text::char_count instead of the string's byte size.
      longest = std::max(longest, utils::text::char_count(line));
      std::istringstream in(line);
      for (std::string word; in >> word;)
        words.push_back(word);
    }
    EXPECT_LE(longest, columns) << result.out;
    // These words must appear consecutively across the wrapped lines. If a wrap split a word, for
    // example "over" + "ride", the sequence would no longer be found.
    const std::vector<std::string> phrase{"later", "files", "override", "earlier", "ones"};
    EXPECT_NE(std::search(words.begin(), words.end(), phrase.begin(), phrase.end()), words.end())
        << result.out;
    if (columns == 200) {
      // A line longer than 100 characters at 200 columns shows the text was not wrapped to some
      // narrower fixed width.
      EXPECT_GT(longest, 100u);  // the long lines stay whole
    }
  }
}

}  // namespace
}  // namespace fennowick::test
