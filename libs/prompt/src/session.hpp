#pragma once

// One prompt on the terminal: raw mode for its lifetime, its frame redrawn in place, the
// key loop that drives it; on a terminal without cursor movement, the line mode instead.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <prompt/error.hpp>
#include <prompt/style.hpp>

#include "key.hpp"
#include "prompt_frame.hpp"
#include "terminal.hpp"

namespace prompt {

/// What a prompt does after a key or a typed line.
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

  /// Rows of the terminal (24 when unknown).
  static std::size_t screen_height();

  /// Whether the terminal cannot move the cursor (TERM is "dumb") or hands over whole lines
  /// only (standard input is no terminal, or the pipe of an MSYS or Cygwin terminal): prompts
  /// then print once and read a line.
  static bool line_mode();

  /// Replaces the frame on screen by this one, drawn from the first row of the old one: the
  /// rows the old one takes at the terminal's current width, and rows of earlier frames that a
  /// smaller screen pushed above its top edge if a larger one brought them back.
  void draw(const Frame& frame);

  /// Draws the final frame and leaves the cursor on the line below it.
  void finish(const Frame& frame);

 private:
  std::size_t rows_up(std::size_t columns, std::size_t height);

  terminal::RawMode raw_;
  terminal::CursorRestore cursor_restore_;
  Frame drawn_;
  bool has_drawn_ = false;
  std::uint64_t drawn_in_ = 0;     // terminal::stop_count() at the last draw
  std::size_t drawn_columns_ = 0;  // the terminal's size at the last draw
  std::size_t drawn_height_ = 0;
  std::size_t row_bound_ = 0;  // the lowest screen row the cursor can be on after the last draw
  // Whole lines of earlier frames, top first, that went above the screen's top edge when it
  // shrank: out of reach, but a terminal that grows again brings them back above the frame.
  std::vector<std::string> hidden_;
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

/// Prints the lines of the frame once, each with its line break.
void print_lines(const Frame& frame);

/// Prints the line the answer is typed on (the end of the bar), with no line break.
void print_answer_start(const Style& style);

/// Prints a warning line below a typed answer that was refused.
void print_refusal(std::string_view warning, const Style& style);

/// The line mode of run(): prints the message and `add_lines(Frame&, const Style&)` once, then
/// reads lines until `on_line(std::string_view)` submits, printing `warning()` after each
/// refused one, and the lines again after one kept without a warning (a list that turned its
/// page). Ctrl-C and closed input cancel it (Aborted).
template <class P>
void run_lines(P& prompt) {
  if (!terminal::stdin_is_terminal())
    throw Error("cannot prompt: standard input is not a terminal");
  terminal::LineReader reader;
  const Style style = Session::style();
  Frame frame = open_frame(prompt.message(), Phase::active, style);
  prompt.add_lines(frame, style);
  print_lines(frame);
  for (;;) {
    print_answer_start(style);
    std::string line;
    if (reader.read(line) != terminal::LineStatus::line) {
      print_lines(Frame{{""}, {}});
      throw Aborted();
    }
    if (prompt.on_line(line) == Reaction::submit) return;
    if (prompt.warning().empty()) {
      Frame again;
      prompt.add_lines(again, style);
      print_lines(again);
      continue;
    }
    print_refusal(prompt.warning(), style);
  }
}

/// Runs a prompt. `P` has `message()`, `answer()` (the text shown once finished),
/// `add_body(Frame&, const Style&)`, `warning()` (empty: none) and
/// `Reaction on_key(const key::Key&)`, and for the line mode what run_lines() needs. Esc,
/// Ctrl-C and closed input cancel it (Aborted).
template <class P>
void run(P& prompt) {
  if (Session::line_mode()) return run_lines(prompt);
  Session session;
  session.draw(render(prompt, Phase::active));
  for (;;) {
    const key::Key key = key::read();
    const key::Code code = key.code;
    if (code == key::Code::escape || code == key::Code::interrupt ||
        code == key::Code::end_of_input) {
      session.finish(render(prompt, Phase::cancelled));
      if (code == key::Code::escape) key::drain_sequence();
      throw Aborted();
    }
    if (code != key::Code::redraw && prompt.on_key(key) == Reaction::submit) {
      session.finish(render(prompt, Phase::submitted));
      return;
    }
    session.draw(render(prompt, Phase::active));
  }
}

}  // namespace prompt
