#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <prompt/multiselect.hpp>

#include "pty_child.hpp"
#include "sample_items.hpp"

// A prompt redrawn after the terminal changed size takes back exactly the rows it drew: none of
// an old frame stays behind, and the line the shell printed above it stays.
namespace {

constexpr std::string_view shell_line = "$ fennowick init\n";

// A picker like the program's: fifteen providers, twelve rows at a time, below a shell line.
PtyChild picker() {
  return PtyChild(
      [] {
        [[maybe_unused]] auto n = ::write(STDERR_FILENO, shell_line.data(), shell_line.size());
        std::vector<prompt::Item> items;
        for (const char* slug :
             {"aider", "amp", "claude", "cline", "codex", "copilot", "cursor", "gemini", "goose",
              "junie", "kilo", "kiro", "opencode", "roo", "windsurf"})
          items.push_back({slug, std::string("Tool ") + slug + " [" + slug + "]", ""});
        return join(prompt::multiselect("Which providers would you like to target?", items,
                                        {"claude"}, {.max_rows = 12}));
      },
      24);
}

TEST(Resize, SizesInTurnEndOnTheScreenTheFirstSizeShowed) {
  // The screen at 60x24 shows the shell line and the whole picker; whatever sizes come between,
  // back at 60x24 it shows the same again.
  const std::vector<std::vector<std::pair<std::size_t, std::size_t>>> sequences = {
      {{40, 10}},                      // rows pushed above the top come back with the height
      {{40, 24}},                      // rows re-wrapped narrower are joined again
      {{30, 8}, {50, 12}},             // some come back, then the rest
      {{60, 10}, {60, 16}},            // height alone
      {{200, 50}, {40, 10}, {80, 8}},  // wider, then shorter and wider
  };
  for (const auto& sizes : sequences) {
    PtyChild child = picker();
    child.wait_for("└");
    const std::string first = child.screen();
    ASSERT_EQ(first.rfind(shell_line, 0), 0u) << first;
    for (const auto& [columns, rows] : sizes) {
      child.resize(columns, rows);
      child.wait_for("└");
    }
    child.resize(PtyChild::columns, 24);
    child.wait_for("└");
    EXPECT_EQ(child.screen(), first) << "after " << sizes.size() << " sizes, first "
                                     << sizes.front().first << "x" << sizes.front().second;
    child.type("\r");
    EXPECT_EQ(child.finish(), "claude");
  }
}

TEST(Resize, KeysBetweenSizesStillRedrawInPlace) {
  PtyChild child = picker();
  child.wait_for("└");
  child.resize(40, 10);
  child.wait_for("└");
  child.type("\x1b[B\x1b[B");  // down twice
  child.wait_for("› ◼ Tool claude");
  child.wait_for("└");
  child.resize(PtyChild::columns, 24);
  child.wait_for("└");
  const std::string screen = child.screen();
  EXPECT_EQ(screen.rfind(std::string(shell_line) + "│\n◆  Which providers", 0), 0u) << screen;
  EXPECT_EQ(screen.find("◆", screen.find("◆") + 1), std::string::npos) << screen;
  child.type(" \r");
  EXPECT_EQ(child.finish(), "");
}

}  // namespace
