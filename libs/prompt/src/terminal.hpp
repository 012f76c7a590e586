#pragma once

// The kit's only contact with the operating system; terminal_posix.cpp implements it.

#include <cstddef>
#include <string_view>

namespace prompt::terminal {

/// Whether standard input is a terminal.
bool stdin_is_terminal();

/// Whether standard error is a terminal.
bool stderr_is_terminal();

/// Columns of the controlling terminal, or 0 when it has none or its size is unknown.
std::size_t columns();

/// Writes all of the bytes to standard error; a failing write drops the rest.
void write_stderr(std::string_view bytes);

/// Result of waiting for one byte of standard input.
enum class ReadStatus { byte, timeout, end };

/// Reads one byte of standard input into `out`, waiting at most `timeout_ms` (negative: no
/// limit). `end` when input is closed or fails.
ReadStatus read_byte(unsigned char& out, int timeout_ms);

/// Puts standard input in raw mode (no echo, no line buffering, no signal keys) for its
/// lifetime; the previous mode comes back on destruction and also on SIGINT, SIGTERM and
/// SIGHUP, which then go on to their default action. Throws prompt::Error when standard input
/// is not a terminal.
class RawMode {
 public:
  RawMode();
  ~RawMode();
  RawMode(const RawMode&) = delete;
  RawMode& operator=(const RawMode&) = delete;
};

/// While alive, SIGINT, SIGTERM and SIGHUP show the cursor again before their default action;
/// hiding and showing it is the owner's.
class CursorRestore {
 public:
  CursorRestore();
  ~CursorRestore();
  CursorRestore(const CursorRestore&) = delete;
  CursorRestore& operator=(const CursorRestore&) = delete;
};

}  // namespace prompt::terminal
