#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <prompt/confirm.hpp>
#include <prompt/input.hpp>
#include <prompt/log.hpp>
#include <prompt/multiselect.hpp>
#include <prompt/select.hpp>

#include <gtest/gtest.h>

#include "pty_child.hpp"

namespace {

constexpr std::string_view up = "\x1b[A";
constexpr std::string_view down = "\x1b[B";
constexpr std::string_view right = "\x1b[C";
constexpr std::string_view left = "\x1b[D";
constexpr std::string_view home = "\x1b[H";
constexpr std::string_view end = "\x1b[F";
constexpr std::string_view del = "\x1b[3~";
constexpr std::string_view backspace = "\x7f";

std::string cat(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (auto p : parts)
    out.append(p);
  return out;
}

std::string join(const std::vector<std::string>& values) {
  std::string out;
  for (const auto& v : values)
    out.append(out.empty() ? "" : ",").append(v);
  return out;
}

// Runs the prompt in a terminal, waits for its first frame, types the keys and returns the
// result; the terminal must be back in its usual mode afterwards.
std::string drive(PtyChild& child, std::string_view first_frame, std::string_view keys) {
  child.wait_for(first_frame);
  child.wait_for("└");
  child.type(keys);
  std::string result = child.finish();
  EXPECT_TRUE(child.terminal_restored());
  return result;
}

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

TEST(Input, PlaceholderThenSubmittedAnswer) {
  PtyChild child([] { return prompt::input("Project name?", "my-project"); });
  child.wait_for("└");
  EXPECT_EQ(child.screen(), "│\n◆  Project name?\n│  my-project\n└\n");
  child.type("\r");
  EXPECT_EQ(child.finish(), "");
  EXPECT_EQ(child.screen(), "│\n◇  Project name?\n");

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
  for (std::string_view key : {"\x1b", "\x03"}) {
    for (const auto& body : prompts) {
      PtyChild child(body);
      EXPECT_EQ(drive(child, "Ask", key), "aborted");
      EXPECT_EQ(child.screen().rfind("│\n■  Ask\n", 0), 0u) << child.screen();
    }
  }
}

TEST(Prompts, AbortedInputShowsTheValueStruckOut) {
  PtyChild child([] { return prompt::input("Ask"); });
  EXPECT_EQ(drive(child, "Ask", "half\x1b"), "aborted");
  EXPECT_EQ(child.screen(), "│\n■  Ask\n│  half\n");
}

TEST(Prompts, SignalRestoresTheTerminal) {
  for (int signo : {SIGTERM, SIGINT}) {
    PtyChild child([] { return prompt::select("Ask", {{"a", "A", ""}}); });
    child.wait_for("└");
    child.signal(signo);
    child.finish();
    EXPECT_TRUE(WIFSIGNALED(child.status()) && WTERMSIG(child.status()) == signo);
    EXPECT_TRUE(child.terminal_restored());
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

TEST(Confirm, Screens) {
  PtyChild child([] { return std::string(prompt::confirm("Sure?", false) ? "yes" : "no"); });
  child.wait_for("└");
  EXPECT_EQ(child.screen(), "│\n◆  Sure?\n│  ○ Yes / ● No\n└\n");
  child.type("\r");
  child.finish();
  EXPECT_EQ(child.screen(), "│\n◇  Sure?\n│  No\n");
}

const std::vector<prompt::Item> flavours = {
    {"vanilla", "Vanilla", ""}, {"mint", "Mint", "fresh"}, {"lemon", "Lemon", ""}};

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

TEST(Select, RefusesAnEmptyList) {
  PtyChild child([] { return prompt::select("Flavour?", {}); });
  EXPECT_EQ(child.finish(), "error: cannot prompt: a selection needs at least one item");
}

std::vector<prompt::Item> numbered(int count) {
  std::vector<prompt::Item> items;
  for (int i = 1; i <= count; ++i) {
    prompt::Item item;
    item.value.append("i").append(std::to_string(i));
    item.label.append("Item ").append(std::to_string(i));
    items.push_back(std::move(item));
  }
  return items;
}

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
  EXPECT_EQ(child.finish(), "i2,i6,i10");  // wrapped round to the last item and chose it
  EXPECT_EQ(child.screen(), "│\n◇  Tools?\n│  Item 2, Item 6, Item 10\n");
}

TEST(MultiSelect, AtLeastOneRuleWarnsInsteadOfSubmitting) {
  PtyChild child([] {
    return join(prompt::multiselect("Tools?", numbered(2), {},
                                    {.requirement = prompt::Requirement::at_least_one}));
  });
  child.wait_for("└");
  child.type("\r");
  child.wait_for("Select at least one item");
  EXPECT_EQ(child.screen(),
            "│\n◆  Tools?\n│  › ◻ Item 1\n│    ◻ Item 2\n▲  Select at least one item\n");
  child.type("j \r");
  EXPECT_EQ(child.finish(), "i2");
  EXPECT_TRUE(child.terminal_restored());
}

}  // namespace
