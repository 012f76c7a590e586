#include <prompt/log.hpp>
#include <prompt/spinner.hpp>

#include <gtest/gtest.h>

#include "pty_child.hpp"
#include "stderr_capture.hpp"

namespace {

enum class Ending { done, empty, error, destructor };

void run_spinner(Ending ending) {
  prompt::Spinner spinner;
  spinner.start("Fetching templates");
  prompt::log::info("one template cached");
  switch (ending) {
    case Ending::done:
      spinner.stop("Fetched 3 templates");
      break;
    case Ending::empty:
      spinner.stop("");
      break;
    case Ending::error:
      spinner.error("Fetch failed\nnetwork down");
      break;
    case Ending::destructor:
      break;
  }
  prompt::log::success("after");
}

TEST(Spinner, EndsWithItsMessageAndKeepsLogLinesAbove) {
  const std::string head = "│\n●  one template cached\n";
  const std::string tail = "│\n◆  after\n";
  const struct {
    Ending ending;
    std::string expected;
  } cases[] = {
      {Ending::done, head + "│\n◇  Fetched 3 templates\n" + tail},
      {Ending::empty, head + tail},
      {Ending::error, head + "│\n■  Fetch failed\n│  network down\n" + tail},
      {Ending::destructor, head + tail},
  };
  for (const auto& c : cases) {
    PtyChild child([&] {
      run_spinner(c.ending);
      return std::string("ok");
    });
    EXPECT_EQ(child.finish(), "ok");
    EXPECT_EQ(child.screen(), c.expected);
    EXPECT_NE(child.output().find("Fetching templates"), std::string::npos);
    EXPECT_GT(child.output().rfind("\x1b[?25h"), child.output().rfind("\x1b[?25l"));
  }
}

TEST(Spinner, OffATerminalWritesOnlyTheClosingLine) {
  ::setenv("NO_COLOR", "1", 1);
  ::setenv("LANG", "C.UTF-8", 1);
  ::setenv("TERM", "xterm", 1);
  StderrCapture capture;
  run_spinner(Ending::done);
  EXPECT_EQ(capture.finish(),
            "│\n●  one template cached\n│\n◇  Fetched 3 templates\n│\n◆  after\n");
}

}  // namespace
