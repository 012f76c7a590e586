/*
 * A single-choice prompt: Select keeps the index of the marked item, run() feeds it keys (on_key)
 * or, in line mode, typed lines (on_line), and redraws it through add_body or add_lines until it
 * submits, and select() then returns the value of the item the cursor rests on. Every accessor
 * indexes items_ at cursor_, so the list must not be empty, which select() checks before anything
 * is built.
 */
#include <algorithm>

#include <prompt/glyph.hpp>
#include <prompt/select.hpp>

#include "list.hpp"
#include "session.hpp"
#include "typed_answer.hpp"

namespace prompt {
namespace {

class Select {
 public:
  Select(std::string_view message, const std::vector<Item>& items,
         const std::optional<std::string>& initial)
      : message_(message), items_(items) {
    // With no initial value, or none equal to an item's value, the cursor starts on the first
    // item; with items "a", "b", "c" and initial "b" it starts at index 1.
    auto found = std::find_if(items.begin(), items.end(),
                              [&](const Item& item) { return initial && item.value == *initial; });
    cursor_ = found == items.end() ? 0 : static_cast<std::size_t>(found - items.begin());
  }

  const std::string& value() const { return items_[cursor_].value; }

  Reaction on_key(const key::Key& key) {
    // Any key other than enter goes to list::step, which moves the cursor within the item count
    // and, for page moves, by the rows the window showed last.
    if (key.code == key::Code::enter) return Reaction::submit;
    cursor_ = list::step(cursor_, items_.size(), key, window_.page());
    return Reaction::keep;
  }

  // A typed item number; an empty line keeps the marked item.
  Reaction on_line(std::string_view line) {
    const auto chosen = typed_answer::numbers(line, items_.size());
    // No result or more than one number is refused, and the prompt stays; an empty result means an
    // empty line and leaves the cursor where it was.
    refused_ = !chosen || chosen->size() > 1;
    if (refused_) return Reaction::keep;
    if (!chosen->empty()) cursor_ = chosen->front();
    return Reaction::submit;
  }

  std::string_view message() const { return message_; }
  const std::string& answer() const { return items_[cursor_].label; }
  std::string_view warning() const { return refused_ ? refusal_ : std::string_view{}; }

  void add_body(Frame& frame, const Style& style) const {
    // The rows left for items depend on the rows the frame already holds above them and the screen
    // height; window_ then scrolls only as far as needed to keep the cursor in view.
    const std::size_t shown =
        list::rows_shown(items_.size(), 0, frame.lines.size(), Session::screen_height());
    const std::size_t first = window_.follow(cursor_, items_.size(), shown);
    list::add_rows(
        frame, items_, first, shown, 2, [&](std::size_t i) { return marker(i, style); }, style);
  }

  void add_lines(Frame& frame, const Style& style) const {
    list::add_rows(
        frame, items_, 0, items_.size(), 2, [&](std::size_t i) { return marker(i, style); }, style,
        list::Numbering::numbered);
  }

 private:
  std::string marker(std::size_t i, const Style& style) const {
    if (i == cursor_)
      return paint(glyph(Glyph::radio_active, style.unicode), Color::green, style) + " ";
    return paint(glyph(Glyph::radio_inactive, style.unicode), Color::dim, style) + " ";
  }

  std::string message_;
  const std::vector<Item>& items_;
  std::size_t cursor_ = 0;
  mutable list::Window window_;  // where the view scrolled to, kept between draws
  bool refused_ = false;
  // This is built after items_ because it is declared after it, so the count in the message is the
  // real item count.
  std::string refusal_ = "Type a number from 1 to " + std::to_string(items_.size());
};

}  // namespace

std::string select(std::string_view message, const std::vector<Item>& items,
                   std::optional<std::string> initial) {
  // Checked here because every accessor of Select reads items_ at the cursor.
  if (items.empty()) throw Error("cannot prompt: a selection needs at least one item");
  Select prompt(message, items, initial);
  run(prompt);
  return prompt.value();
}

}  // namespace prompt
