/*
 * Tests how prompt output is framed: intro and outro lines, the red cancel line, and note boxes
 * sized to their widest line, wrapped or cut to the terminal width, drawn with Unicode box
 * characters or ASCII. Most cases compare the exact string built for a Style. The painted-title
 * case instead strips color codes and checks that every row has the same display width.
 */
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <prompt/frame.hpp>
#include <prompt/style.hpp>
#include <prompt/text.hpp>

namespace {

using prompt::Style;

// Colors are off, so expected strings hold no escape sequences, and width 80 leaves these short
// notes unwrapped.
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
  // Here the title is wider than the body, so the box grows to fit it and the top border keeps a
  // single dash.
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
  // At width 16, "aaaa bbbb cccc" (14 columns) no longer fits beside the borders and padding, so
  // it wraps after bbbb and the box narrows to the wider wrapped line.
  EXPECT_EQ(prompt::format_note("T", "aaaa bbbb cccc", narrow),
            "│\n"
            "◇  T ─────────╮\n"
            "│             │\n"
            "│  aaaa bbbb  │\n"
            "│  cccc       │\n"
            "│             │\n"
            "├─────────────╯\n");
}

// What a row shows: the text without its escape sequences.
std::string shown(const std::string& row) {
  // Strips SGR sequences such as \x1b[2m so display_width counts only drawn columns.
  return std::regex_replace(row, std::regex("\x1b\\[[0-9;]*m"), "");
}

TEST(Frame, LongTitleIsCutInsideTheBox) {
  const Style narrow{.colors = false, .unicode = true, .width = 30};
  // The title is cut with an ellipsis so the top row, ending in " ─╮", fills exactly the 30
  // columns.
  EXPECT_EQ(
      prompt::format_note("skill-name — a description far too long for the border", "body", narrow),
      "│\n"
      "◇  skill-name — a descript… ─╮\n"
      "│                            │\n"
      "│  body                      │\n"
      "│                            │\n"
      "├────────────────────────────╯\n");
}

TEST(Frame, PaintedTitleTakesOnlyTheColumnsItShows) {
  // As a listing titles a skill: the name painted, then its description.
  const Style colored{.colors = true, .unicode = true, .width = 80};
  // One description fits, one is a single long word and one is a long run of words, so the title
  // is kept whole or cut in different ways.
  for (const std::string& description :
       {std::string("short"), std::string(200, 'd'),
        std::string("words of a description that run on well past the width of the terminal "
                    "it is shown on")}) {
    const std::string title =
        prompt::paint(prompt::paint("my-skill", prompt::Color::green, colored), prompt::Color::bold,
                      colored) +
        " — " + description;
    const std::string note = prompt::format_note(title, "first line\nsecond line", colored);
    std::vector<std::string> rows;
    std::stringstream lines(note);
    for (std::string line; std::getline(lines, line);)
      rows.push_back(shown(line));
    ASSERT_EQ(rows.size(), 7u) << note;  // the bar, the top border, four rows, the bottom
    const std::size_t width = prompt::display_width(rows[1]);
    EXPECT_LE(width, 80u) << rows[1];
    for (std::size_t i = 2; i < rows.size(); ++i)
      EXPECT_EQ(prompt::display_width(rows[i]), width) << rows[i];
    EXPECT_EQ(rows[1].rfind("◇  my-skill — ", 0), 0u) << rows[1];
    // 14 columns are the bar, two spaces, the ten-column "first line" and the closing bar; the
    // rest of the row is padding.
    EXPECT_EQ(rows[3], "│  first line" + std::string(width - 14, ' ') + "│");
  }
}

}  // namespace
