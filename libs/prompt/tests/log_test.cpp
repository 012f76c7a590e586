/*
 * Checks prompt::log, which turns a kind and a text into a bar line and a glyph line, with
 * continuation lines under a bar, wrapping to the Style width and colour codes only around the
 * glyph and the bar. The Style's unicode flag picks box-drawing glyphs or ASCII ones. The last two
 * tests call the real writers, whose output goes to standard error and is caught by StderrCapture;
 * they set NO_COLOR and LANG first, because the writer picks its style from the environment. Eight
 * threads writing two-line messages at once must never split one message's lines.
 */
#include <cstdlib>
#include <set>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>
#include <prompt/log.hpp>

#include "stderr_capture.hpp"

namespace {

using prompt::Style;
using prompt::log::Kind;

// Both styles turn colour off and keep 80 columns, so the expected strings hold only glyphs, bars
// and text.
const Style plain{.colors = false, .unicode = true, .width = 80};
const Style ascii{.colors = false, .unicode = false, .width = 80};

TEST(Log, EachKindHasItsGlyph) {
  const struct {
    Kind kind;
    Style style;
    std::string_view expected;
  } cases[] = {
      {Kind::remark, plain, "│\n├  text\n"},  {Kind::info, plain, "│\n●  text\n"},
      {Kind::success, plain, "│\n◆  text\n"}, {Kind::warning, plain, "│\n▲  text\n"},
      {Kind::error, plain, "│\n■  text\n"},   {Kind::remark, ascii, "|\n+  text\n"},
      {Kind::info, ascii, "|\n•  text\n"},    {Kind::success, ascii, "|\n*  text\n"},
      {Kind::warning, ascii, "|\n!  text\n"}, {Kind::error, ascii, "|\nx  text\n"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(prompt::log::format(c.kind, "text", c.style), c.expected);
}

TEST(Log, ContinuationLinesGetTheBar) {
  EXPECT_EQ(prompt::log::format(Kind::error, "Failed to x\nCaused by:\n    y", plain),
            "│\n■  Failed to x\n│  Caused by:\n│      y\n");
  // An empty line inside the text gets the bar alone, with no trailing spaces.
  EXPECT_EQ(prompt::log::format(Kind::info, "a\n\nb", plain), "│\n●  a\n│\n│  b\n");
}

// At 40 columns the wrapped remainder of the cause line continues under its own four-space indent,
// not at the margin.
TEST(Log, WrappedCauseLinesKeepTheirIndent) {
  const Style narrow{.colors = false, .unicode = true, .width = 40};
  EXPECT_EQ(prompt::log::format(Kind::error,
                                "Failed to complete 'deploy' command\nCaused by:\n    failed to "
                                "read the configuration file at its usual place",
                                narrow),
            "│\n■  Failed to complete 'deploy' command\n│  Caused by:\n│      failed to read "
            "the configuration\n│      file at its usual place\n");
}

// 13 columns minus the three-column glyph margin leave 10: "alpha beta" is exactly 10 and fits,
// "gamma delta" would be 11, so each of the two last words gets its own line.
TEST(Log, WrapsToTheWidthBehindTheMargin) {
  const Style narrow{.colors = false, .unicode = true, .width = 13};
  EXPECT_EQ(prompt::log::format(Kind::warning, "alpha beta gamma delta", narrow),
            "│\n▲  alpha beta\n│  gamma\n│  delta\n");
}

TEST(Log, ColoursTheGlyphAndBarOnly) {
  const Style colored{.colors = true, .unicode = true, .width = 80};
  // SGR 2 dims the bar and SGR 32 makes the glyph green, each closed by a reset; the text itself
  // carries no codes.
  EXPECT_EQ(prompt::log::format(Kind::success, "done", colored),
            "\x1b[2m│\x1b[0m\n\x1b[32m◆\x1b[0m  done\n");
}

// LC_ALL and LC_CTYPE take precedence over LANG in locale lookup, so they are unset for LANG=C to
// pick the ASCII glyphs; NO_COLOR removes the colour codes.
TEST(Log, WritesToStandardErrorHonouringTheEnvironment) {
  ::setenv("NO_COLOR", "1", 1);
  ::setenv("LANG", "C", 1);
  ::unsetenv("LC_ALL");
  ::unsetenv("LC_CTYPE");
  StderrCapture capture;
  prompt::log::warning("careful");
  EXPECT_EQ(capture.finish(), "|\n!  careful\n");
}

TEST(Log, ThreadsNeverInterleaveLines) {
  ::setenv("NO_COLOR", "1", 1);
  ::setenv("LANG", "C.UTF-8", 1);
  ::setenv("TERM", "xterm", 1);
  constexpr int threads = 8;
  constexpr int per_thread = 300;
  StderrCapture capture;
  {
    std::vector<std::jthread> workers;
    for (int t = 0; t < threads; ++t) {
      workers.emplace_back([t] {
        for (int i = 0; i < per_thread; ++i)
          prompt::log::info("thread " + std::to_string(t) + " message " + std::to_string(i) +
                            "\nsecond line of " + std::to_string(t) + "/" + std::to_string(i));
      });
    }
  }
  std::istringstream lines(capture.finish());
  std::set<std::string> seen;
  std::string bar, head, tail;
  // The output is read in records of three lines; a line from another thread landing inside a
  // message breaks the bar, head or tail check.
  while (std::getline(lines, bar)) {
    ASSERT_EQ(bar, "│");
    ASSERT_TRUE(std::getline(lines, head));
    ASSERT_TRUE(std::getline(lines, tail));
    ASSERT_EQ(head.rfind("●  thread ", 0), 0u) << head;
    // Skipping "thread " (7 characters) leaves an id like "3 message 17": the first word is the
    // thread, the last the message number.
    const std::string id = head.substr(head.find("thread ") + 7);
    const std::string t = id.substr(0, id.find(' '));
    const std::string i = id.substr(id.rfind(' ') + 1);
    ASSERT_EQ(tail, "│  second line of " + t + "/" + i);
    seen.insert(id);
  }
  // The set holds distinct ids, so reaching 8 × 300 = 2400 entries means no message was lost or
  // written twice.
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(threads * per_thread));
}

}  // namespace
