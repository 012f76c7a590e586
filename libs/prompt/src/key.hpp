#pragma once

// Keys read from a terminal in raw mode, escape sequences decoded.

#include <string>

namespace prompt::key {

/// What a key press means to a prompt.
enum class Code {
  character,  ///< printable text, in Key::text (one UTF-8 character)
  enter,
  escape,
  interrupt,  ///< Ctrl-C
  end_of_input,
  backspace,
  del,
  left,
  right,
  up,
  down,
  home,
  end,
  page_up,
  page_down,
  kill_line,  ///< Ctrl-U
  paste,      ///< pasted text, in Key::text (bracketed paste)
  redraw,     ///< not a key: the window changed size or the program continued after a stop
  other,
};

/// One key press.
struct Key {
  Code code = Code::other;
  std::string text;
};

/// Waits for the next key on standard input (which must be in raw mode). A lone Esc is told
/// from the start of an escape sequence by a wait for the next byte; Esc and a key that is not
/// a sequence (Alt and that key, as terminals send it) is the key alone. A byte that cannot
/// start or continue a UTF-8 character is dropped alone: the bytes after it are read afresh.
Key read();

/// Reads and drops the rest of an escape sequence that arrives after its Esc was taken for a
/// key of its own, waiting for it as long as read() does.
void drain_sequence();

}  // namespace prompt::key
