/*
 * Implements the yes/no prompt as a Confirm object handed to run. Keys toggle or answer at once, a
 * typed line is read when there is no cursor movement, and the body draws both choices with the
 * current one marked. answer_ holds the current choice from construction until confirm reads it
 * back. refused_ only records that the last typed line was not understood, so that warning() can
 * show a hint.
 */
#include "prompt/confirm.hpp"

#include <prompt/glyph.hpp>

#include "session.hpp"
#include "typed_answer.hpp"

namespace prompt {
namespace {

class Confirm {
 public:
  Confirm(std::string_view message, bool initial) : message_(message), answer_(initial) {}

  bool chosen() const { return answer_; }

  Reaction on_key(const key::Key& key) {
    switch (key.code) {
      case key::Code::enter:
        return Reaction::submit;
      case key::Code::left:
      case key::Code::right:
      case key::Code::up:
      case key::Code::down:
        // Every arrow flips the answer; with only two choices, any direction just switches.
        answer_ = !answer_;
        break;
      case key::Code::character:
        // y and n answer at once.
        if (key.text == "y" || key.text == "Y") return choose(true);
        if (key.text == "n" || key.text == "N") return choose(false);
        break;
      default:
        break;
    }
    return Reaction::keep;
  }

  // Typed answers: y, yes, n, no in any case; an empty line keeps the initial answer.
  Reaction on_line(std::string_view line) {
    const std::string word = typed_answer::normalized(line);
    // Cleared first so that a good answer or an empty line drops the hint left by an earlier bad
    // line.
    refused_ = false;
    if (word == "y" || word == "yes") return choose(true);
    if (word == "n" || word == "no") return choose(false);
    // An empty line submits without touching answer_, so the initial answer is returned.
    if (word.empty()) return Reaction::submit;
    refused_ = true;
    return Reaction::keep;
  }

  // add_lines and add_body draw the same single row of both choices.
  void add_lines(Frame& frame, const Style& style) const { add_body(frame, style); }

  std::string_view message() const { return message_; }
  std::string answer() const { return answer_ ? "Yes" : "No"; }
  std::string_view warning() const { return refused_ ? "Type y or n" : std::string_view{}; }

  void add_body(Frame& frame, const Style& style) const {
    add_row(frame, choice("Yes", answer_, style) + " / " + choice("No", !answer_, style), style);
  }

 private:
  Reaction choose(bool answer) {
    answer_ = answer;
    return Reaction::submit;
  }

  // The chosen label gets a green active radio glyph and a plain label; an unchosen one is dimmed
  // whole, glyph and label. In the fallback set the inactive glyph is a space.
  static std::string choice(std::string_view label, bool chosen, const Style& style) {
    if (chosen)
      return paint(glyph(Glyph::radio_active, style.unicode), Color::green, style) + " " +
             std::string(label);
    return paint(
        std::string(glyph(Glyph::radio_inactive, style.unicode)) + " " + std::string(label),
        Color::dim, style);
  }

  std::string message_;
  bool answer_;
  bool refused_ = false;
};

}  // namespace

bool confirm(std::string_view message, bool initial) {
  Confirm prompt(message, initial);
  run(prompt);
  return prompt.chosen();
}

}  // namespace prompt
