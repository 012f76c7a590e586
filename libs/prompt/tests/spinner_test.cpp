/*
 * Drives prompt::Spinner in a child on a pseudo-terminal and checks what it leaves behind: the
 * screen, the cursor show and hide sequences, and the terminal mode. The cases cover normal
 * endings, keys typed meanwhile, a text change from another thread, Ctrl-C, Ctrl-Z and an
 * over-long text. One case runs off a terminal, with standard error captured to a file.
 */
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <thread>

#include <gtest/gtest.h>
#include <prompt/log.hpp>
#include <prompt/spinner.hpp>

#include "pty_child.hpp"
#include "stderr_capture.hpp"

namespace {

// How run_spinner ends the spinner; destructor lets it go out of scope still running.
enum class Ending { done, empty, error, destructor };

void run_spinner(Ending ending) {
  prompt::Spinner spinner;
  spinner.start("Fetching templates");
  // Logged while the spinner runs, this line must end up above the spinner's closing line.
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
  // The spinning text never stays on screen; an empty stop message and the destructor leave no
  // line, and an error's second line gets the bar prefix.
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
    // The last show-cursor sequence comes after the last hide, so the cursor is visible when the
    // child ends.
    EXPECT_GT(child.output().rfind("\x1b[?25h"), child.output().rfind("\x1b[?25l"));
  }
}

// Whether a key typed on the terminal is waiting on standard input.
bool input_pending() {
  // With a zero timeout, poll only checks and never waits.
  pollfd pfd{STDIN_FILENO, POLLIN, 0};
  return ::poll(&pfd, 1, 0) > 0;
}

TEST(Spinner, KeysTypedMeanwhileAreNeitherEchoedNorKept) {
  PtyChild child([] {
    prompt::Spinner spinner;
    spinner.start("Working");
    pollfd pfd{STDIN_FILENO, POLLIN, 0};
    ::poll(&pfd, 1, -1);  // until the keys are typed
    spinner.stop("Done");
    // Bytes of "ls -l\r" still queued on standard input after stop() would make this "kept".
    return std::string(input_pending() ? "kept" : "discarded");
  });
  child.wait_for("Working");
  child.type("ls -l\r");
  EXPECT_EQ(child.finish(), "discarded");
  // The typed text must not appear in the output at all, so echo was off while the spinner ran.
  EXPECT_EQ(child.output().find("ls -l"), std::string::npos);
  EXPECT_EQ(child.screen(), "│\n◇  Done\n");
  EXPECT_TRUE(child.terminal_restored());
}

TEST(Spinner, ItsTextChangesFromAnotherThreadWhileItRuns) {
  PtyChild child([] {
    prompt::Spinner spinner;
    spinner.start("Fetching (0/2)");
    // join() makes set_text return before the child blocks; the parent sees the new text and then
    // types "x" to release it.
    std::thread([&] { spinner.set_text("Fetching (2/2)"); }).join();
    pollfd pfd{STDIN_FILENO, POLLIN, 0};
    ::poll(&pfd, 1, -1);  // until the new text was seen
    spinner.stop("");
    return std::string("ok");
  });
  child.wait_for("Fetching (0/2)");
  child.wait_for("Fetching (2/2)");
  child.type("x");
  EXPECT_EQ(child.finish(), "ok");
  EXPECT_EQ(child.screen(), "");
}

TEST(Spinner, CtrlCLeavesACancelledLineAndRestoresTheTerminal) {
  PtyChild child([] {
    prompt::log::info("before");
    prompt::Spinner spinner;
    spinner.start("Working");
    // pause() only returns after a handled signal, and this loop goes straight back to it, so only
    // the SIGINT ends the child.
    for (;;)
      ::pause();
    return std::string();
  });
  child.wait_for("Working");
  // 0x03 is Ctrl-C, which the terminal turns into SIGINT for the foreground process group.
  child.type("\x03");
  child.finish();
  // The child must end by SIGINT itself, not by exiting, after the spinner printed its cancelled
  // line.
  EXPECT_TRUE(WIFSIGNALED(child.status()) && WTERMSIG(child.status()) == SIGINT);
  EXPECT_EQ(child.screen(), "│\n●  before\n│\n■  Working\n");
  EXPECT_TRUE(child.terminal_restored());
  EXPECT_GT(child.output().rfind("\x1b[?25h"), child.output().rfind("\x1b[?25l"));
}

bool echo_on() {
  termios mode{};
  // Also false when tcgetattr fails.
  return ::tcgetattr(STDIN_FILENO, &mode) == 0 && (mode.c_lflag & ECHO);
}

// Waits, as a job-control shell does, for the job to stop; then continues it and reports the
// terminal's echo while it was stopped and once it runs again.
std::string stop_and_continue(pid_t job) {
  int status = 0;
  // WUNTRACED makes waitpid report a stopped child and not only an ended one.
  if (::waitpid(job, &status, WUNTRACED) != job || !WIFSTOPPED(status)) return "did not stop";
  std::string report = echo_on() ? "stopped: echo" : "stopped: no echo";
  ::kill(job, SIGCONT);
  // Only guards against a hung job; how long the job takes is not what is tested.
  for (int i = 0; i < 2000 && echo_on(); ++i)
    ::usleep(1000);
  // Read after waiting up to about two seconds for the continued job to turn echo off.
  report += echo_on() ? "; continued: echo" : "; continued: no echo";
  ::kill(job, SIGTERM);
  ::waitpid(job, &status, 0);
  return report;
}

TEST(Spinner, CtrlZGivesTheTerminalBackUntilTheProgramContinues) {
  // Both the job and its parent set the group and the foreground, so neither order of the two
  // processes leaves the job in the background; ignoring SIGTTOU lets tcsetpgrp work from a
  // background group.
  PtyChild child([] {
    // The spinner runs in a job of its own in the foreground, this process is its shell.
    ::signal(SIGTTOU, SIG_IGN);
    const pid_t job = ::fork();
    if (job == 0) {
      ::setpgid(0, 0);
      ::tcsetpgrp(STDIN_FILENO, ::getpgrp());
      prompt::Spinner spinner;
      spinner.start("Working");
      for (;;)
        ::pause();
    }
    ::setpgid(job, job);
    ::tcsetpgrp(STDIN_FILENO, job);
    return stop_and_continue(job);
  });
  child.wait_for("Working");
  // 0x1a is Ctrl-Z, which sends SIGTSTP to the foreground job.
  child.type("\x1a");
  // Echo on while stopped means the spinner gave the terminal back; off after SIGCONT means it
  // took it again.
  EXPECT_EQ(child.finish(), "stopped: echo; continued: no echo");
  const std::string& out = child.output();
  // A show-cursor sequence after the spinner text shows the cursor came back at the stop.
  EXPECT_GT(out.find("\x1b[?25h", out.find("Working")), out.find("Working"));  // shown at the stop
  EXPECT_TRUE(child.terminal_restored());
}

TEST(Spinner, LongTextIsCutWithAnEllipsis) {
  PtyChild child([] {
    prompt::Spinner spinner;
    spinner.start(std::string(70, 'w'));
    spinner.stop("");
    return std::string("ok");
  });
  EXPECT_EQ(child.finish(), "ok");
  // 60 columns: the glyph and two spaces, then 56 columns of text.
  EXPECT_NE(child.output().find("  " + std::string(55, 'w') + "…"), std::string::npos);
}

// This runs in the test process itself, with standard error on a file; the variables ask for no
// colours and a UTF-8 locale.
TEST(Spinner, OffATerminalWritesOnlyTheClosingLine) {
  ::setenv("NO_COLOR", "1", 1);
  ::setenv("LANG", "C.UTF-8", 1);
  ::setenv("TERM", "xterm", 1);
  StderrCapture capture;
  run_spinner(Ending::done);
  // Off a terminal, only the log lines and the closing line are written; no spinner frames appear.
  EXPECT_EQ(capture.finish(),
            "│\n●  one template cached\n│\n◇  Fetched 3 templates\n│\n◆  after\n");
}

}  // namespace
