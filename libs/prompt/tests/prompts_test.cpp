/*
 * Drives the interactive prompts (input, confirm, select and multiselect) in a forked child on a
 * pseudo-terminal, typing raw key bytes and checking the returned value, the drawn screen and the
 * terminal mode afterwards. Each test builds a PtyChild around a body that returns a string, waits
 * for the frame's "└" end line so keys arrive after drawing, then types and finishes; PtyChild
 * reports prompt::Aborted as "aborted" and other exceptions as "error: " and their text. The
 * screens are compared as plain text replayed from the child's output. The cases cover line
 * editing by user-perceived character, bracketed paste, resizing, wrapping, aborting and signals,
 * and the scrolling windows of long lists.
 */
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>
#include <prompt/confirm.hpp>
#include <prompt/input.hpp>
#include <prompt/log.hpp>
#include <prompt/multiselect.hpp>
#include <prompt/select.hpp>

#include "pty_child.hpp"
#include "sample_items.hpp"

namespace {

// Cursor-key escape sequences as an xterm sends them in normal cursor mode.
constexpr std::string_view up = "\x1b[A";
constexpr std::string_view down = "\x1b[B";
constexpr std::string_view right = "\x1b[C";
constexpr std::string_view left = "\x1b[D";
constexpr std::string_view home = "\x1b[H";
constexpr std::string_view end = "\x1b[F";
// Delete sends this sequence; Backspace sends the single byte 0x7f.
constexpr std::string_view del = "\x1b[3~";
constexpr std::string_view backspace = "\x7f";

// Joins key sequences and plain text into one string to type.
std::string cat(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (auto p : parts)
    out.append(p);
  return out;
}

// Runs the prompt in a terminal, waits for its first frame, types the keys and returns the
// result; the terminal must be back in its usual mode afterwards.
std::string drive(PtyChild& child, std::string_view first_frame, std::string_view keys) {
  child.wait_for(first_frame);
  // "└" closes the frame and wait_for searches past the message, so this waits for the rest of the
  // first frame, not an earlier line.
  child.wait_for("└");
  child.type(keys);
  std::string result = child.finish();
  // ECHO, ICANON and ISIG must all be back on once the prompt has returned.
  EXPECT_TRUE(child.terminal_restored());
  return result;
}

// Second case traced: after "héllo" two Lefts put the cursor between the two l's, Backspace
// removes the first l, X goes in its place, then Home and End add the brackets. Ctrl-U (0x15)
// deletes from the start up to the cursor, and keys on an empty value change nothing.
TEST(Input, EditingKeysShapeTheValue) {
  const struct {
    std::string keys;
    std::string expected;
  } cases[] = {
      {"plain\r", "plain"},
      {cat({"héllo", left, left, backspace, "X", home, "[", end, "]\r"}), "[héXlo]"},
      {cat({"abc", home, right, del, "\r"}), "ac"},
      {cat({"abc def", left, left, left, "\x15", "\r"}), "def"},
      {cat({"日本", left, "x", right, right, "y\r"}), "日x本y"},
      {cat({backspace, del, left, "ok\r"}), "ok"},
  };
  for (const auto& c : cases) {
    PtyChild child([] { return prompt::input("Name?"); });
    EXPECT_EQ(drive(child, "Name?", c.keys), c.expected) << c.keys;
  }
}

// Left, Right, Backspace and Delete treat a grapheme cluster as one step: "a👍🏽b" with two Lefts
// puts the cursor before the thumb, not inside it, and Backspace removes a whole flag.
TEST(Input, EditingStepsOverWholeUserPerceivedCharacters) {
  const std::string thumb = "👍🏽";  // a thumb and a skin tone: one character, two code points
  const std::string accent = "e\u0301";  // e and a combining accent
  const std::string flag = "🇩🇪";         // two regional indicators
  const struct {
    std::string keys;
    std::string expected;
  } cases[] = {
      {cat({thumb, backspace, "\r"}), ""},
      {cat({"a", thumb, "b", left, left, "x\r"}), "ax" + thumb + "b"},
      {cat({"a", thumb, "b", home, right, del, "\r"}), "ab"},
      {cat({"a", thumb, home, right, right, "!\r"}), "a" + thumb + "!"},
      {cat({accent, left, "x\r"}), "x" + accent},
      {cat({flag, backspace, "ok\r"}), "ok"},
  };
  for (const auto& c : cases) {
    PtyChild child([] { return prompt::input("Name?"); });
    EXPECT_EQ(drive(child, "Name?", c.keys), c.expected) << c.keys;
  }
}

TEST(Input, PasteIsInsertedAsTextOnOneLine) {
  PtyChild child([] {
    const std::string name = prompt::input("Name?");
    const bool sure = prompt::confirm("Sure?", true);
    return name + "|" + (sure ? "yes" : "no");
  });
  child.wait_for("└");
  // The prompt turns on bracketed paste mode before reading keys.
  EXPECT_NE(child.output().find("\x1b[?2004h"), std::string::npos);
  // Inside the paste markers, a newline and a CR-LF pair each become one space and the CR does not
  // submit, so the value stays on one line.
  child.type("go \x1b[200~first line\nsecond line\r\nthird\x1b[201~");
  child.wait_for("third");
  child.type("\r");
  child.wait_for("Sure?");
  child.wait_for("└");
  // The confirm ignores the pasted "no" and the Enter keeps its default of yes.
  child.type("\x1b[200~no\x1b[201~\r");  // a paste is no answer to a confirm
  EXPECT_EQ(child.finish(), "go first line second line third|yes");
  EXPECT_TRUE(child.terminal_restored());
  // Bracketed paste must be turned off after the last time it was turned on.
  EXPECT_GT(child.output().rfind("\x1b[?2004l"), child.output().rfind("\x1b[?2004h"));
}

TEST(Input, ResizeRedrawsAtTheNewWidthWithoutStaleRows) {
  PtyChild child([] { return prompt::input("Name?"); });
  child.wait_for("└");
  const std::string value(50, 'v');
  child.type(value);
  child.wait_for(value);
  child.wait_for("└");
  // resize drains the child's pending output first, so the screen model switches width at the
  // right point in the output.
  child.resize(30, 40);
  child.wait_for("└");  // drawn again without a key
  // 29 usable columns: 26 behind the margin.
  EXPECT_EQ(child.screen(),
            "│\n◆  Name?\n│  " + std::string(26, 'v') + "\n│  " + std::string(24, 'v') + "\n└\n");
  child.type("w");
  child.wait_for("w");
  child.wait_for("└");
  // The typed character joins the second row, which has room: 24 plus 1 is under 26.
  EXPECT_EQ(child.screen(),
            "│\n◆  Name?\n│  " + std::string(26, 'v') + "\n│  " + std::string(24, 'v') + "w\n└\n");
  child.type("\r");
  EXPECT_EQ(child.finish(), value + "w");
}

TEST(Input, PlaceholderThenSubmittedAnswer) {
  PtyChild child([] { return prompt::input("Project name?", "my-project"); });
  child.wait_for("└");
  // The placeholder fills the empty value while editing.
  EXPECT_EQ(child.screen(), "│\n◆  Project name?\n│  my-project\n└\n");
  child.type("\r");
  EXPECT_EQ(child.finish(), "");
  // Submitting the empty value returns "" rather than the placeholder; the summary shows ◇ and
  // "none" and the "└" line is gone.
  EXPECT_EQ(child.screen(), "│\n◇  Project name?\n│  none\n");

  PtyChild typed([] { return prompt::input("Project name?", "my-project"); });
  EXPECT_EQ(drive(typed, "Project name?", "fennel\r"), "fennel");
  EXPECT_EQ(typed.screen(), "│\n◇  Project name?\n│  fennel\n");
}

TEST(Input, LongValueWrapsAndMessageWraps) {
  const std::string message(70, 'm');
  const std::string value(120, 'v');
  PtyChild submitted([&] { return prompt::input(message); });
  EXPECT_EQ(drive(submitted, "mmmm", value + "\r"), value);
  // 59 usable columns: 56 behind the margin.
  const std::string m56(56, 'm'), v56(56, 'v');
  // The 70-character message splits 56 + 14 and the 120-character value 56 + 56 + 8.
  EXPECT_EQ(submitted.screen(), "│\n◇  " + m56 + "\n│  " + std::string(14, 'm') + "\n│  " + v56 +
                                    "\n│  " + v56 + "\n│  " + std::string(8, 'v') + "\n");
}

TEST(Prompts, EscAndCtrlCAbortAndRestoreTheTerminal) {
  const std::function<std::string()> prompts[] = {
      [] { return prompt::input("Ask"); },
      [] { return std::string(prompt::confirm("Ask", true) ? "yes" : "no"); },
      [] {
        return prompt::select("Ask", {{"a", "A", ""}});
      },
      [] {
        return join(prompt::multiselect("Ask", {{"a", "A", ""}}, {}));
      },
  };
  // Esc alone and Ctrl-C both abort each of the four prompts.
  for (std::string_view key : {"\x1b", "\x03"}) {
    for (const auto& body : prompts) {
      PtyChild child(body);
      EXPECT_EQ(drive(child, "Ask", key), "aborted");
      // The aborted summary starts with the ■ glyph and the message.
      EXPECT_EQ(child.screen().rfind("│\n■  Ask\n", 0), 0u) << child.screen();
      EXPECT_GT(child.output().rfind("\x1b[?2004l"), child.output().rfind("\x1b[?2004h"));
    }
  }
}

TEST(Prompts, AbortedInputShowsTheValueStruckOut) {
  PtyChild child([] { return prompt::input("Ask"); });
  // The value typed before Esc stays on the summary line.
  EXPECT_EQ(drive(child, "Ask", "half\x1b"), "aborted");
  EXPECT_EQ(child.screen(), "│\n■  Ask\n│  half\n");
}

TEST(Prompts, SlowEscapeSequenceIsStillAKey) {
  PtyChild child([] { return prompt::select("Flavour?", flavours); });
  child.wait_for("└");
  // The three bytes of Down arrive 80 ms apart; the cursor still moves from Vanilla to Mint, so
  // the prompt joins them into one key.
  for (std::string_view byte : {"\x1b", "[", "B"}) {
    child.type(byte);
    std::this_thread::sleep_for(std::chrono::milliseconds(80));  // a slow link
  }
  child.wait_for("● Mint");
  child.type("\r");
  EXPECT_EQ(child.finish(), "mint");
}

TEST(Prompts, SequenceArrivingAfterACancelIsDrained) {
  PtyChild child([] {
    try {
      prompt::select("Flavour?", flavours);
    } catch (const prompt::Aborted&) {
    }
    return prompt::input("Next?");
  });
  child.wait_for("└");
  child.type("\x1b");
  child.wait_for("■  Flavour?");
  // The first Esc aborted the select; the late "[B" must not reach the next input as text, so the
  // value is "ok" alone.
  child.type("[B");  // the rest of an arrow key, too late
  child.wait_for("Next?");
  child.wait_for("└");
  child.type("ok\r");
  EXPECT_EQ(child.finish(), "ok");
}

TEST(Prompts, SignalRestoresTheTerminal) {
  for (int signo : {SIGTERM, SIGINT}) {
    PtyChild child([] { return prompt::select("Ask", {{"a", "A", ""}}); });
    child.wait_for("└");
    child.signal(signo);
    child.finish();
    // The child must end by the very signal sent, not by a normal exit.
    EXPECT_TRUE(WIFSIGNALED(child.status()) && WTERMSIG(child.status()) == signo);
    EXPECT_TRUE(child.terminal_restored());
    // The output ends with the six-byte sequence that shows the cursor again.
    EXPECT_EQ(child.output().substr(child.output().size() - 6), "\x1b[?25h");
  }
}

TEST(Prompts, RefuseWithoutATerminal) {
  PtyChild child([] {
    ::dup2(::open("/dev/null", O_RDONLY), STDIN_FILENO);
    return prompt::input("Ask");
  });
  EXPECT_EQ(child.finish(), "error: cannot prompt: standard input is not a terminal");
}

// Enter keeps the initial answer, y and n work in either case, and the arrows switch between the
// two answers: from yes, Left then Up lands on yes again.
TEST(Confirm, KeysChooseAndEnterSubmits) {
  const struct {
    bool initial;
    std::string keys;
    std::string expected;
  } cases[] = {
      {true, "\r", "yes"},
      {false, "\r", "no"},
      {true, "n\r", "no"},
      {false, "Y\r", "yes"},
      {false, cat({right, "\r"}), "yes"},
      {true, cat({left, up, "\r"}), "yes"},
      {true, cat({down, "\r"}), "no"},
  };
  for (const auto& c : cases) {
    PtyChild child([&] { return std::string(prompt::confirm("Sure?", c.initial) ? "yes" : "no"); });
    EXPECT_EQ(drive(child, "Sure?", c.keys), c.expected) << c.keys;
  }
}

TEST(Confirm, YAndNAnswerAtOnce) {
  PtyChild child([] {
    const bool first = prompt::confirm("First?", true);
    const bool second = prompt::confirm("Second?", false);
    return std::string(first ? "yes" : "no") + "," + (second ? "yes" : "no");
  });
  child.wait_for("└");
  // y and n submit at once without Enter; the second prompt starts right after the first.
  child.type("n");
  child.wait_for("Second?");
  child.wait_for("└");
  child.type("Y");
  EXPECT_EQ(child.finish(), "no,yes");
  EXPECT_EQ(child.screen(), "│\n◇  First?\n│  No\n│\n◇  Second?\n│  Yes\n");
}

TEST(Confirm, Screens) {
  PtyChild child([] { return std::string(prompt::confirm("Sure?", false) ? "yes" : "no"); });
  child.wait_for("└");
  EXPECT_EQ(child.screen(), "│\n◆  Sure?\n│  ○ Yes / ● No\n└\n");
  child.type("\r");
  child.finish();
  EXPECT_EQ(child.screen(), "│\n◇  Sure?\n│  No\n");
}

// An unknown initial value falls back to the first item; Up from the first and j from the last
// wrap round; space and "a" do nothing in a single select.
TEST(Select, CursorStartsOnTheInitialValueAndMoves) {
  const struct {
    std::optional<std::string> initial;
    std::string keys;
    std::string expected;
  } cases[] = {
      {{}, "\r", "vanilla"},        {"mint", "\r", "mint"},
      {"unknown", "\r", "vanilla"}, {"mint", cat({down, "\r"}), "lemon"},
      {{}, "jjk\r", "mint"},        {{}, cat({up, "\r"}), "lemon"},
      {"lemon", "j\r", "vanilla"},  {{}, " a\r", "vanilla"},
  };
  for (const auto& c : cases) {
    PtyChild child([&] { return prompt::select("Flavour?", flavours, c.initial); });
    EXPECT_EQ(drive(child, "Flavour?", c.keys), c.expected) << c.keys;
  }
}

TEST(Select, Screens) {
  PtyChild child([] { return prompt::select("Flavour?", flavours, "mint"); });
  child.wait_for("└");
  EXPECT_EQ(child.screen(), "│\n◆  Flavour?\n│  ○ Vanilla\n│  ● Mint (fresh)\n│  ○ Lemon\n└\n");
  child.type(cat({down, "\r"}));
  EXPECT_EQ(child.finish(), "lemon");
  EXPECT_EQ(child.screen(), "│\n◇  Flavour?\n│  Lemon\n");
}

TEST(Select, LongLabelsAndHintsAreCutWithAnEllipsis) {
  // 59 usable columns: 54 for the label and hint behind the margin and the marker.
  const std::string long_label(60, 'L');
  // 52 characters plus " (hint)" would need 59 of the 54 columns, so the hint is dropped and the
  // label kept whole.
  const std::string fitting_label(52, 'F');
  const std::vector<prompt::Item> items = {
      {"a", "Short label", "a hint far too long to fit beside the label on one row of it"},  // cut
      {"b", long_label, "hint"},
      {"c", fitting_label, "hint"},
  };
  PtyChild child([&] { return prompt::select("Pick", items); });
  child.wait_for("└");
  // The first row: "Short label (" takes 13 columns and ")" one, leaving 40 for the hint, so 39
  // characters and "…"; the 60-character label keeps 53 and "…" and loses its hint.
  EXPECT_EQ(child.screen(),
            "│\n◆  Pick\n│  ● Short label (a hint far too long to fit beside the l…)\n│  ○ " +
                std::string(53, 'L') + "…\n│  ○ " + fitting_label + "\n└\n");
  child.type("\r");
  EXPECT_EQ(child.finish(), "a");
}

TEST(Select, RefusesAnEmptyList) {
  // An empty list is refused with an exception before anything is drawn.
  PtyChild child([] { return prompt::select("Flavour?", {}); });
  EXPECT_EQ(child.finish(), "error: cannot prompt: a selection needs at least one item");
}

// Space toggles the item under the cursor; "a" selects all unless all are already selected, in
// which case it clears them; unknown initial ids are ignored; the answer follows list order.
TEST(MultiSelect, ToggleKeysAndInitialSelection) {
  const struct {
    std::vector<std::string> initial;
    std::string keys;
    std::string expected;
  } cases[] = {
      {{}, "\r", ""},
      {{"i2", "i4"}, "\r", "i2,i4"},
      {{"i4"}, cat({" ", down, down, " ", "\r"}), "i1,i3,i4"},
      {{"i4"}, "jjj \r", ""},
      {{"i1"}, "a\r", "i1,i2,i3,i4"},
      {{}, "aa\r", ""},
      {{"i1", "i2", "i3", "i4"}, "a\r", ""},
      {{"missing", "i3"}, cat({up, " ", "\r"}), "i3,i4"},
  };
  for (const auto& c : cases) {
    PtyChild child([&] { return join(prompt::multiselect("Tools?", numbered(4), c.initial)); });
    EXPECT_EQ(drive(child, "Tools?", c.keys), c.expected) << c.keys;
  }
}

TEST(MultiSelect, WindowFollowsTheCursorPastTheRowLimit) {
  // At three rows a "..." line marks items hidden above or below the window.
  PtyChild child(
      [] { return join(prompt::multiselect("Tools?", numbered(10), {"i2"}, {.max_rows = 3})); });
  child.wait_for("└");
  EXPECT_EQ(child.screen(),
            "│\n◆  Tools?\n│  › ◻ Item 1\n│    ◼ Item 2\n│    ◻ Item 3\n│  ...\n└\n");
  child.type(cat({down, down, down, down, down}));
  child.wait_for("Item 6");
  child.wait_for("└");
  EXPECT_EQ(child.screen(),
            "│\n◆  Tools?\n│  ...\n│    ◻ Item 4\n│    ◻ Item 5\n│  › ◻ Item 6\n│  ...\n└\n");
  child.type(cat({" ", up, up, up, up}));
  child.wait_for("Item 2");
  child.wait_for("└");
  EXPECT_EQ(child.screen(),
            "│\n◆  Tools?\n│  ...\n│  › ◼ Item 2\n│    ◻ Item 3\n│    ◻ Item 4\n│  ...\n└\n");
  child.type(cat({up, up, " \r"}));
  // Up from Item 1 wrapped to Item 10.
  EXPECT_EQ(child.finish(), "i2,i6,i10");  // wrapped round to the last item and chose it
  EXPECT_EQ(child.screen(), "│\n◇  Tools?\n│  Item 2, Item 6, Item 10\n");
}

// Every key press must redraw the frame in place: the screen never grows past the terminal.
void expect_fits(const PtyChild& child, std::size_t rows) {
  const std::string screen = child.screen();
  EXPECT_LE(static_cast<std::size_t>(std::count(screen.begin(), screen.end(), '\n')), rows)
      << screen;
}

// Builds the expected select rows from "from" to "to", with ● on the chosen item and ○ on the
// others.
std::string item_rows(int from, int to, int chosen) {
  std::string out;
  for (int i = from; i <= to; ++i)
    out.append(i == chosen ? "│  ● " : "│  ○ ")
        .append("Item ")
        .append(std::to_string(i))
        .append("\n");
  return out;
}

TEST(Select, ListTallerThanTheTerminalScrollsInAWindow) {
  PtyChild child([] { return prompt::select("Pick", numbered(40)); }, 20);
  child.wait_for("└");
  // 20 rows: the message's two lines, the end line and two "..." rows leave 15 item rows.
  EXPECT_EQ(child.screen(), "│\n◆  Pick\n" + item_rows(1, 15, 1) + "│  ...\n└\n");
  // Up from the first item wraps to item 40, and the window ends on the last item, so there is no
  // lower "...".
  child.type(up);
  child.wait_for("Item 40");
  child.wait_for("└");
  EXPECT_EQ(child.screen(), "│\n◆  Pick\n│  ...\n" + item_rows(26, 40, 40) + "└\n");
  // The first Down wraps to item 1 and 19 more reach item 20; the window scrolls so the cursor is
  // its bottom row, showing 6 to 20.
  for (int i = 0; i < 20; ++i)
    child.type(down);
  child.wait_for("● Item 20");
  child.wait_for("└");
  EXPECT_EQ(child.screen(), "│\n◆  Pick\n│  ...\n" + item_rows(6, 20, 20) + "│  ...\n└\n");
  expect_fits(child, 20);
  child.type("\r");
  EXPECT_EQ(child.finish(), "i20");
}

TEST(Input, ValueTallerThanTheTerminalShowsTheRowsAroundTheCursor) {
  PtyChild child([] { return prompt::input("Note?"); });
  child.wait_for("└");
  child.resize(40, 10);
  child.wait_for("└");
  // 39 usable columns: 36 behind the margin, so 480 characters take 14 rows; 10 rows leave
  // room for 5 of them between the message, the end line and the two "..." rows.
  std::string value;
  for (int i = 0; i < 480; ++i)
    value.push_back(static_cast<char>('a' + i / 36));
  child.type("\x1b[200~" + value + "\x1b[201~");
  const std::string tail = value.substr(13 * 36);
  child.wait_for(tail);
  child.wait_for("└");
  auto row = [&](int i) {
    return "│  " + value.substr(static_cast<std::size_t>(i) * 36, 36) + "\n";
  };
  EXPECT_EQ(child.screen(), "│\n◆  Note?\n│  ...\n" + row(9) + row(10) + row(11) + row(12) + "│  " +
                                tail + "\n└\n");
  expect_fits(child, 10);
  child.type("x");
  child.wait_for("x");
  child.wait_for("└");
  expect_fits(child, 10);
  // Home moves the window to the top, rows 0 to 4, with only a lower "...".
  child.type(home);
  child.wait_for(std::string(36, 'a'));
  child.wait_for("└");
  EXPECT_EQ(child.screen(),
            "│\n◆  Note?\n" + row(0) + row(1) + row(2) + row(3) + row(4) + "│  ...\n└\n");
  expect_fits(child, 10);
  child.type("\r");
  EXPECT_EQ(child.finish(), value + "x");
}

TEST(MultiSelect, RowLimitIsCappedToTheTerminal) {
  // The 50-row limit is cut to what the 12-row terminal leaves for items.
  PtyChild child(
      [] { return join(prompt::multiselect("Tools?", numbered(30), {}, {.max_rows = 50})); }, 12);
  child.wait_for("└");
  // 12 rows: 7 item rows between the "..." markers.
  EXPECT_EQ(child.screen(),
            "│\n◆  Tools?\n│  › ◻ Item 1\n│    ◻ Item 2\n│    ◻ Item 3\n│    ◻ "
            "Item 4\n│    ◻ Item 5\n│    ◻ Item 6\n│    ◻ Item 7\n│  ...\n└\n");
  for (int i = 0; i < 12; ++i)
    child.type(down);
  child.wait_for("› ◻ Item 13");
  child.wait_for("└");
  expect_fits(child, 12);
  child.type(" \r");
  EXPECT_EQ(child.finish(), "i13");
}

TEST(MultiSelect, EmptyChoiceShowsNone) {
  PtyChild child([] { return join(prompt::multiselect("Tools?", numbered(2), {})); });
  EXPECT_EQ(drive(child, "Tools?", "\r"), "");
  EXPECT_EQ(child.screen(), "│\n◇  Tools?\n│  none\n");
}

TEST(MultiSelect, AtLeastOneRuleWarnsInsteadOfSubmitting) {
  PtyChild child([] {
    return join(prompt::multiselect("Tools?", numbered(2), {},
                                    {.requirement = prompt::Requirement::at_least_one}));
  });
  child.wait_for("└");
  // With nothing chosen under at_least_one, Enter draws a warning in place of the "└" line and
  // keeps the prompt open.
  child.type("\r");
  child.wait_for("Select at least one item");
  EXPECT_EQ(child.screen(),
            "│\n◆  Tools?\n│  › ◻ Item 1\n│    ◻ Item 2\n▲  Select at least one item\n");
  child.type("j \r");
  EXPECT_EQ(child.finish(), "i2");
  EXPECT_TRUE(child.terminal_restored());
}

}  // namespace
