#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include <gtest/gtest.h>
#include <prompt/select.hpp>

#include "pty_child.hpp"
#include "sample_items.hpp"

// Keys typed while the program was busy were not meant for a question that was not shown yet:
// a prompt discards them and waits for keys typed once it is there.
namespace {

struct Case {
  const char* name;
  bool dumb_terminal;
  // What the question shows once it waits for its answer.
  const char* waiting;
  // Typed before the question shows: a line that would choose "lemon".
  const char* early;
  // Typed once the question shows: takes the initial choice.
  const char* answer;
};

TEST(Typeahead, KeysTypedBeforeTheQuestionShowedDoNotAnswerIt) {
  const Case cases[] = {
      {"keys", false, "└", "j\r", "\r"},
      {"lines", true, "L  ", "3\r", "\r"},
  };
  for (const Case& c : cases) {
    PtyChild child([dumb = c.dumb_terminal] {
      if (dumb) ::setenv("TERM", "dumb", 1);
      std::fputs("busy\n", stderr);
      // Busy until a whole line was typed (the terminal hands a line over at its end).
      pollfd pfd{STDIN_FILENO, POLLIN, 0};
      ::poll(&pfd, 1, -1);
      return prompt::select("Flavour?", flavours, "mint");
    });
    child.wait_for("busy");
    child.type(c.early);
    child.wait_for("Flavour?");
    child.wait_for(c.waiting);
    child.type(c.answer);
    EXPECT_EQ(child.finish(), "mint") << c.name;
    EXPECT_TRUE(child.terminal_restored()) << c.name;
  }
}

}  // namespace
