#include <gtest/gtest.h>
#include <prompt/frame.hpp>

namespace {

using prompt::Style;

const Style plain{.colors = false, .unicode = true, .width = 80};
const Style ascii{.colors = false, .unicode = false, .width = 80};

TEST(Frame, IntroAndClosingLines) {
  EXPECT_EQ(prompt::format_intro("fennel", plain), "┌  fennel\n");
  EXPECT_EQ(prompt::format_outro("Done", plain), "│\n└  Done\n\n");
  EXPECT_EQ(prompt::format_outro_cancel("Fatal error", plain), "│\n└  Fatal error\n\n");
  EXPECT_EQ(prompt::format_outro("Done", ascii), "|\nL  Done\n\n");
}

TEST(Frame, CancelLineIsRed) {
  const Style colored{.colors = true, .unicode = true, .width = 80};
  EXPECT_EQ(prompt::format_outro_cancel("Fatal error", colored),
            "\x1b[2m│\x1b[0m\n\x1b[2m└\x1b[0m  \x1b[31mFatal error\x1b[0m\n\n");
}

TEST(Frame, NoteBoxFitsItsWidestLine) {
  EXPECT_EQ(prompt::format_note("Next", "run deploy\nthen commit", plain),
            "│\n"
            "◇  Next ────────╮\n"
            "│               │\n"
            "│  run deploy   │\n"
            "│  then commit  │\n"
            "│               │\n"
            "├───────────────╯\n");
  EXPECT_EQ(prompt::format_note("A title wider", "x", ascii),
            "|\n"
            "o  A title wider -+\n"
            "|                 |\n"
            "|  x              |\n"
            "|                 |\n"
            "+-----------------+\n");
}

TEST(Frame, NoteBodyWrapsToTheTerminal) {
  const Style narrow{.colors = false, .unicode = true, .width = 16};
  EXPECT_EQ(prompt::format_note("T", "aaaa bbbb cccc", narrow),
            "│\n"
            "◇  T ─────────╮\n"
            "│             │\n"
            "│  aaaa bbbb  │\n"
            "│  cccc       │\n"
            "│             │\n"
            "├─────────────╯\n");
}

}  // namespace
