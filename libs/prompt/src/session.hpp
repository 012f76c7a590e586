#pragma once

// One prompt on the terminal: raw mode for its lifetime, its frame redrawn in place, the
// key loop that drives it.

#include <prompt/error.hpp>
#include <prompt/style.hpp>

#include <cstddef>

#include "key.hpp"
#include "prompt_frame.hpp"
#include "terminal.hpp"

namespace prompt {

/// What a prompt does after a key.
enum class Reaction { keep, submit };

/// Raw mode and the drawn frame of one prompt; the terminal mode and cursor come back when it
/// ends, however it ends.
class Session {
 public:
  /// Throws Error when standard input is not a terminal.
  Session();
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  /// The style to draw with: one column narrower than the terminal, so no line wraps.
  static Style style();

  /// Replaces the frame on screen by this one.
  void draw(const Frame& frame);

  /// Draws the final frame and leaves the cursor on the line below it.
  void finish(const Frame& frame);

 private:
  terminal::RawMode raw_;
  terminal::CursorRestore cursor_restore_;
  std::size_t cursor_row_ = 0;
  bool drawn_ = false;
};

/// The frame of a prompt in a phase: its message, then while active its body and end (or
/// warning), else its answer.
template <class P>
Frame render(const P& prompt, Phase phase) {
  const Style style = Session::style();
  Frame frame = open_frame(prompt.message(), phase, style);
  if (phase != Phase::active) {
    add_answer(frame, prompt.answer(), phase, style);
    return frame;
  }
  prompt.add_body(frame, style);
  close_frame(frame, prompt.warning(), style);
  return frame;
}

/// Runs a prompt. `P` has `message()`, `answer()` (the text shown once finished),
/// `add_body(Frame&, const Style&)`, `warning()` (empty: none) and
/// `Reaction on_key(const key::Key&)`. Esc, Ctrl-C and closed input cancel it (Aborted).
template <class P>
void run(P& prompt) {
  Session session;
  session.draw(render(prompt, Phase::active));
  for (;;) {
    const key::Key key = key::read();
    const key::Code code = key.code;
    if (code == key::Code::escape || code == key::Code::interrupt ||
        code == key::Code::end_of_input) {
      session.finish(render(prompt, Phase::cancelled));
      throw Aborted();
    }
    if (prompt.on_key(key) == Reaction::submit) {
      session.finish(render(prompt, Phase::submitted));
      return;
    }
    session.draw(render(prompt, Phase::active));
  }
}

}  // namespace prompt
