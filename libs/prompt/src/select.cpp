#include <prompt/glyph.hpp>
#include <prompt/select.hpp>

#include <algorithm>

#include "list.hpp"
#include "session.hpp"

namespace prompt {
namespace {

class Select {
 public:
  Select(std::string_view message, const std::vector<Item>& items,
         const std::optional<std::string>& initial)
      : message_(message), items_(items) {
    auto found = std::find_if(items.begin(), items.end(),
                              [&](const Item& item) { return initial && item.value == *initial; });
    cursor_ = found == items.end() ? 0 : static_cast<std::size_t>(found - items.begin());
  }

  const std::string& value() const { return items_[cursor_].value; }

  Reaction on_key(const key::Key& key) {
    if (key.code == key::Code::enter) return Reaction::submit;
    cursor_ = list::step(cursor_, items_.size(), key);
    return Reaction::keep;
  }

  std::string_view message() const { return message_; }
  const std::string& answer() const { return items_[cursor_].label; }
  std::string_view warning() const { return {}; }

  void add_body(Frame& frame, const Style& style) const {
    auto marker = [&](std::size_t i) {
      if (i == cursor_)
        return paint(glyph(Glyph::radio_active, style.unicode), Color::green, style) + " ";
      return paint(glyph(Glyph::radio_inactive, style.unicode), Color::dim, style) + " ";
    };
    list::add_rows(frame, items_, 0, items_.size(), 2, marker, style);
  }

 private:
  std::string message_;
  const std::vector<Item>& items_;
  std::size_t cursor_ = 0;
};

}  // namespace

std::string select(std::string_view message, const std::vector<Item>& items,
                   std::optional<std::string> initial) {
  if (items.empty()) throw Error("cannot prompt: a selection needs at least one item");
  Select prompt(message, items, initial);
  run(prompt);
  return prompt.value();
}

}  // namespace prompt
