/*
 * Runs the prompt_tour program with standard input on /dev/null and expects a one-line reason and
 * exit status 1.
 */
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "pty_child.hpp"

namespace {

TEST(Tour, WithoutATerminalItSaysWhyInOneLine) {
  PtyChild child([] {
    ::dup2(::open("/dev/null", O_RDONLY), STDIN_FILENO);
    ::execl(PROMPT_TOUR_PATH, PROMPT_TOUR_PATH, static_cast<char*>(nullptr));
    return std::string("exec failed");
  });
  // The result is empty because exec replaced the child before it could send one; a failed exec
  // would give "exec failed".
  EXPECT_EQ(child.finish(), "");
  EXPECT_TRUE(WIFEXITED(child.status()) && WEXITSTATUS(child.status()) == 1);
  EXPECT_NE(child.screen().find("\nprompt_tour: cannot prompt: standard input is not a terminal\n"),
            std::string::npos)
      << child.screen();
}

}  // namespace
