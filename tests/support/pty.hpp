// Runs a program in a pseudo-terminal, as a person at a console would.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/process.hpp"

namespace fennowick::test {

/// Whether this system's tests have pseudo-terminals (the Windows build's have none).
bool pseudo_terminals();

/// In a child just forked onto a pseudo-terminal: clears the variables that would turn the
/// interactive mode off and sets TERM to a colour terminal.
void set_terminal_environment();

/// In a child just forked onto a pseudo-terminal: sets the terminal environment and
/// `options.env`, changes to `options.cwd` and runs `argv`; ends the child with 126 or 127
/// when it cannot.
[[noreturn]] void exec_at_terminal(const std::vector<std::string>& argv, const RunOptions& options);

/// Keys to type once `question` shows on the terminal: a prompt discards whatever was typed
/// before it appeared, as a person only answers a question they see.
struct Answer {
  std::string question;
  std::string keys;
};

/// Runs `argv` with a pseudo-terminal as its standard input, output and
/// error, types each answer once its question shows after the previous one's,
/// and returns everything the terminal showed (in `out`) and the exit status.
RunResult run_in_pty(const std::vector<std::string>& argv, const RunOptions& options = {},
                     const std::vector<Answer>& answers = {});

}  // namespace fennowick::test

/// Skips the current test where it cannot run at a pseudo-terminal.
#define FENNOWICK_SKIP_WITHOUT_PTY() \
  if (!::fennowick::test::pseudo_terminals()) GTEST_SKIP() << "no pseudo-terminal on Windows here"
