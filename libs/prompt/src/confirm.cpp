#include <prompt/confirm.hpp>
#include <prompt/glyph.hpp>

#include "session.hpp"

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
        answer_ = !answer_;
        break;
      case key::Code::character:
        if (key.text == "y" || key.text == "Y") answer_ = true;
        if (key.text == "n" || key.text == "N") answer_ = false;
        break;
      default:
        break;
    }
    return Reaction::keep;
  }

  std::string_view message() const { return message_; }
  std::string answer() const { return answer_ ? "Yes" : "No"; }
  std::string_view warning() const { return {}; }

  void add_body(Frame& frame, const Style& style) const {
    add_row(frame, choice("Yes", answer_, style) + " / " + choice("No", !answer_, style), style);
  }

 private:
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
};

}  // namespace

bool confirm(std::string_view message, bool initial) {
  Confirm prompt(message, initial);
  run(prompt);
  return prompt.chosen();
}

}  // namespace prompt
