#pragma once

// The kit's only contact with the operating system; terminal_posix.cpp and
// terminal_windows.cpp implement it, with the public part in <prompt/terminal.hpp>.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <prompt/terminal.hpp>

namespace prompt::terminal {

/// Whether standard input takes keys one by one (RawMode): a terminal device or a console. The
/// pipe of an MSYS or Cygwin terminal is a terminal that hands over whole lines only.
bool stdin_takes_keys();

/// Columns of the controlling terminal, or 0 when it has none or its size is unknown.
std::size_t columns();

/// Rows of the controlling terminal, or 0 when it has none or its size is unknown.
std::size_t rows();

/// Writes all of the bytes to standard error; a failing write drops the rest.
void write_stderr(std::string_view bytes);

/// Result of waiting for one byte of standard input.
enum class ReadStatus { byte, timeout, end, redraw };

/// Whether a read reports that the screen needs drawing again.
enum class Wake { report, ignore };

/// Reads one byte of standard input into `out`, waiting at most `timeout_ms` (negative: no
/// limit). `end` when input is closed or fails. With Wake::report, `redraw` when, while a
/// RawMode lives, the window changed size or the program was continued after a stop; with
/// Wake::ignore that news waits for the next reporting read.
ReadStatus read_byte(unsigned char& out, int timeout_ms, Wake wake = Wake::report);

/// How many times the program was stopped while the kit held the terminal; counted as the stop
/// begins, so whatever draws after the program continues sees the change.
std::uint64_t stop_count();

/// Puts standard input in raw mode (no echo, no line buffering, no signal keys), discarding
/// whatever was typed before, and turns on bracketed paste for its lifetime; the previous mode
/// comes back on destruction, on SIGINT, SIGTERM and SIGHUP (which then go on to their default
/// action) and while the program is stopped (SIGTSTP; set again on SIGCONT). Throws
/// prompt::Error when standard input is not a terminal.
class RawMode {
 public:
  RawMode();
  ~RawMode();
  RawMode(const RawMode&) = delete;
  RawMode& operator=(const RawMode&) = delete;
};

/// While alive, keys typed on standard input are neither echoed nor kept: what was typed is
/// discarded on destruction. The signal keys still work; the mode is undone like RawMode's.
/// Does nothing when standard input is not a terminal.
class QuietInput {
 public:
  QuietInput();
  ~QuietInput();
  QuietInput(const QuietInput&) = delete;
  QuietInput& operator=(const QuietInput&) = delete;

 private:
  bool active_ = false;
};

/// While alive, SIGINT, SIGTERM and SIGHUP show the cursor again before their default action,
/// and a stop shows it until the program continues; hiding and showing it is the owner's.
class CursorRestore {
 public:
  CursorRestore();
  ~CursorRestore();
  CursorRestore(const CursorRestore&) = delete;
  CursorRestore& operator=(const CursorRestore&) = delete;
};

/// Sets the bytes written to standard error when SIGINT ends the program (empty: none); kept
/// until replaced. At most a few kilobytes; longer text is cut.
void set_interrupt_text(std::string_view bytes);

/// Result of reading a line in the terminal's usual (line-edited, echoing) mode.
enum class LineStatus { line, end, interrupted };

/// Reads lines of standard input in the terminal's usual mode, discarding whatever was typed
/// before it was made; while alive, Ctrl-C (SIGINT) interrupts a read instead of ending the
/// program.
class LineReader {
 public:
  LineReader();
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  /// Reads one line, without its line break, into `out`. `interrupted` when Ctrl-C came since
  /// the previous read, `end` when input closes before a line break.
  LineStatus read(std::string& out);
};

}  // namespace prompt::terminal
