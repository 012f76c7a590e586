/*
 * Tests the fallback that prompts use when TERM is "dumb": each prompt runs in a child on a
 * pseudo-terminal, prints its frame once with numbered items, and reads whole typed lines instead
 * of single keys. The answer helper ties a case together: it starts the child with TERM switched
 * inside it, waits for the "L  " answer line, types the lines, collects the result and then checks
 * that no escape byte was written and the terminal mode is back. The cases cover parsing answers,
 * asking again after an unusable line, paging a long list with > and <, and aborting.
 */
#include <stdlib.h>

#include <functional>

#include <gtest/gtest.h>
#include <prompt/confirm.hpp>
#include <prompt/input.hpp>
#include <prompt/multiselect.hpp>
#include <prompt/select.hpp>

#include "pty_child.hpp"
#include "sample_items.hpp"

// On a terminal that cannot move the cursor, prompts print once and read a typed line.
namespace {

// PtyChild's run_child sets TERM to xterm before it calls the body, so TERM must be switched here,
// inside the body, for the prompt to see a dumb terminal; setting it in the test process would be
// overwritten.
std::function<std::string()> on_dumb_terminal(std::function<std::string()> body) {
  return [body] {
    ::setenv("TERM", "dumb", 1);
    return body();
  };
}

// Runs the prompt, waits for its answer line, types the lines; no cursor movement or other
// escape sequence may reach the terminal.
std::string answer(std::function<std::string()> body, std::string_view lines,
                   std::string* screen = nullptr) {
  PtyChild child(on_dumb_terminal(std::move(body)));
  // "L  " is the answer line the prompt prints just before it reads, so the lines are typed only
  // once the whole frame is out.
  child.wait_for("L  ");
  child.type(lines);
  // finish drains all remaining output first, so output() and screen() below hold the whole
  // session.
  std::string result = child.finish();
  // Any ESC byte means a cursor movement or other control sequence reached the dumb terminal.
  EXPECT_EQ(child.output().find('\x1b'), std::string::npos) << child.output();
  EXPECT_TRUE(child.terminal_restored());
  if (screen) *screen = child.screen();
  return result;
}

// A blank line keeps the default (input gives "" rather than its placeholder), confirm ignores
// case and surrounding spaces, and a line that is not one valid number ("maybe", "9", "1 2" for a
// single select) is refused and read again.
TEST(LineMode, EachPromptReadsATypedLine) {
  auto input = [] { return prompt::input("Name?", "my-project"); };
  auto confirm = [] { return std::string(prompt::confirm("Sure?", true) ? "yes" : "no"); };
  auto select = [] { return prompt::select("Flavour?", flavours, "mint"); };
  auto multiselect = [] { return join(prompt::multiselect("Tools?", flavours, {"mint"})); };
  const struct {
    std::function<std::string()> body;
    std::string lines;
    std::string expected;
  } cases[] = {
      {input, "hello world\n", "hello world"},
      {input, "\n", ""},
      {confirm, "n\n", "no"},
      {confirm, " YES \n", "yes"},
      {confirm, "\n", "yes"},
      {confirm, "maybe\nno\n", "no"},
      {select, "\n", "mint"},
      {select, "3\n", "lemon"},
      {select, "9\n1 2\n1\n", "vanilla"},
      {multiselect, "\n", "mint"},
      {multiselect, "3, 1\n", "vanilla,lemon"},
      {multiselect, "0\n", ""},
      {multiselect, "x\n2\n", "mint"},
  };
  // Each case forks a fresh child, so one case's typed lines cannot reach the next.
  for (const auto& c : cases)
    EXPECT_EQ(answer(c.body, c.lines), c.expected) << c.lines;
}

TEST(LineMode, PromptsArePrintedOnceWithNumberedItems) {
  PtyChild refused(on_dumb_terminal([] { return prompt::select("Flavour?", flavours, "mint"); }));
  refused.wait_for("L  ");
  refused.type("4\n");
  // wait_for searches only past its last match, so this finds the second answer line printed after
  // the refusal, not the first.
  refused.wait_for("L  ");
  refused.type("3\n");
  EXPECT_EQ(refused.finish(), "lemon");
  EXPECT_EQ(refused.screen(),
            "|\n*  Flavour?\n|    1. Vanilla\n|  > 2. Mint (fresh)\n|    3. Lemon\nL  4\n!  Type a "
            "number from 1 to 3\nL  3\n");
  std::string screen;
  // The initial choice of lemon is shown as [x], but the typed "1" replaces the selection instead
  // of toggling item 1, so the answer is vanilla alone.
  EXPECT_EQ(answer([] { return join(prompt::multiselect("Tools?", flavours, {"lemon"})); }, "1\n",
                   &screen),
            "vanilla");
  EXPECT_EQ(
      screen,
      "|\n*  Tools?\n|    [ ] 1. Vanilla\n|    [ ] 2. Mint (fresh)\n|    [x] 3. Lemon\n|  Type "
      "item numbers separated by spaces, 0 for none\nL  1\n");
}

// Five items at two rows a page give three pages: items 1–2, 3–4 and 5. The preselected v5 is
// dropped from the answer because the typed numbers replace the selection.
TEST(LineMode, ALongListShowsItsRowsAPageAtATime) {
  std::vector<prompt::Item> many;
  for (int i = 1; i <= 5; ++i)
    many.push_back({std::string("v").append(std::to_string(i)),
                    std::string("Item ").append(std::to_string(i)), ""});
  PtyChild child(on_dumb_terminal([&] {
    prompt::MultiSelectOptions options;
    options.max_rows = 2;
    return join(prompt::multiselect("Tools?", many, {"v5"}, options));
  }));
  child.wait_for("L  ");
  // Three ">" and one "<": the third ">" on the last page draws that page again instead of
  // wrapping, which is why the expected screen shows the third page twice.
  for (const char* line : {">\n", ">\n", ">\n", "<\n"}) {
    child.type(line);
    child.wait_for("L  ");
  }
  // A number of another page still counts.
  child.type("1 4\n");
  EXPECT_EQ(child.finish(), "v1,v4");
  const std::string hint = "|  Type item numbers, 0 for none, > or < for more\n";
  const std::string first = "|    [ ] 1. Item 1\n|    [ ] 2. Item 2\n|  ...\n";
  const std::string second = "|  ...\n|    [ ] 3. Item 3\n|    [ ] 4. Item 4\n|  ...\n";
  const std::string third = "|  ...\n|    [x] 5. Item 5\n";
  // The answer lines as the terminal echoes them back.
  static const std::string TURN_ON = "L  >\n", TURN_BACK = "L  <\n", PICKED = "L  1 4\n";
  std::string expected = "|\n*  Tools?\n";
  for (const std::string* part : {&first, &hint, &TURN_ON, &second, &hint, &TURN_ON, &third, &hint,
                                  &TURN_ON, &third, &hint, &TURN_BACK, &second, &hint, &PICKED})
    expected += *part;
  EXPECT_EQ(child.screen(), expected);
  EXPECT_EQ(child.output().find('\x1b'), std::string::npos);
}

// Ctrl-C and Ctrl-D (end of input on a line-mode terminal) both raise prompt::Aborted, which
// run_child reports as "aborted".
TEST(LineMode, CtrlCAndClosedInputAbort) {
  for (std::string_view key : {"\x03", "\x04"}) {
    EXPECT_EQ(answer([] { return prompt::select("Flavour?", flavours); }, key), "aborted");
    EXPECT_EQ(answer([] { return prompt::input("Name?"); }, key), "aborted");
  }
}

}  // namespace
