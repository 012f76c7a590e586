// Runs a program in a pseudo-terminal, as a person at a console would.
#pragma once

#include <string>
#include <vector>

#include "support/process.hpp"

namespace fennowick::test {

/// In a child just forked onto a pseudo-terminal: clears the variables that would turn the
/// interactive mode off and sets TERM to a colour terminal.
void set_terminal_environment();

/// In a child just forked onto a pseudo-terminal: sets the terminal environment and
/// `options.env`, changes to `options.cwd` and runs `argv`; ends the child with 126 or 127
/// when it cannot.
[[noreturn]] void exec_at_terminal(const std::vector<std::string>& argv, const RunOptions& options);

/// Runs `argv` with a pseudo-terminal as its standard input, output and
/// error, types `keys`, and returns everything the terminal showed (in
/// `out`) and the exit status.
RunResult run_in_pty(const std::vector<std::string>& argv, const RunOptions& options = {},
                     const std::string& keys = {});

}  // namespace fennowick::test
