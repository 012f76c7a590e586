#pragma once

// What the kit takes for a terminal, for programs that decide by the same rule whether to
// prompt at all.

#include <string_view>

namespace prompt::terminal {

/// Whether standard input is a terminal: a terminal device on POSIX; on Windows a console, or
/// the pipe an MSYS or Cygwin terminal gives a program in place of one (`is_pty_pipe_name`).
bool stdin_is_terminal();

/// Whether standard error is a terminal, by the same rule as standard input.
bool stderr_is_terminal();

/// Whether standard output is a terminal, by the same rule as standard input.
bool stdout_is_terminal();

/// Whether `name` (a pipe's file name as Windows reports it) has the form
/// `\(cygwin|msys)-<hex>-pty<N>-(from|to)-master`, optionally followed by more text: the pipe
/// of an MSYS or Cygwin terminal.
bool is_pty_pipe_name(std::string_view name);

}  // namespace prompt::terminal
