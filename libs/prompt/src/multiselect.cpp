#include <prompt/glyph.hpp>
#include <prompt/multiselect.hpp>

#include <prompt/text.hpp>

#include <algorithm>

#include "list.hpp"
#include "session.hpp"

namespace prompt {
namespace {

constexpr std::string_view nothing_chosen = "Select at least one item";

class MultiSelect {
 public:
  MultiSelect(std::string_view message, const std::vector<Item>& items,
              const std::vector<std::string>& initial, MultiSelectOptions options)
      : message_(message), items_(items), options_(options), chosen_(items.size(), false) {
    for (std::size_t i = 0; i < items.size(); ++i)
      chosen_[i] = std::find(initial.begin(), initial.end(), items[i].value) != initial.end();
  }

  std::vector<std::string> values() const {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < items_.size(); ++i)
      if (chosen_[i]) out.push_back(items_[i].value);
    return out;
  }

  Reaction on_key(const key::Key& key) {
    warn_ = false;
    if (key.code == key::Code::enter) return submit();
    if (key.code == key::Code::character && key.text == " " && !items_.empty())
      chosen_[cursor_] = !chosen_[cursor_];
    if (key.code == key::Code::character && key.text == "a") toggle_all();
    cursor_ = list::step(cursor_, items_.size(), key);
    first_ = window_.follow(cursor_, items_.size(), options_.max_rows);
    return Reaction::keep;
  }

  std::string_view message() const { return message_; }
  // The chosen labels, joined.
  std::string answer() const {
    std::string out;
    for (std::size_t i = 0; i < items_.size(); ++i) {
      if (!chosen_[i]) continue;
      if (!out.empty()) out.append(", ");
      out.append(items_[i].label);
    }
    return out;
  }
  std::string_view warning() const { return warn_ ? nothing_chosen : std::string_view{}; }

  void add_body(Frame& frame, const Style& style) const {
    const std::size_t rows = options_.max_rows;
    const std::size_t shown = rows == 0 ? items_.size() : std::min(rows, items_.size());
    const std::size_t marker_width = display_width(glyph(Glyph::pointer, style.unicode)) +
                                     display_width(glyph(Glyph::checkbox_selected, style.unicode)) +
                                     2;
    list::add_rows(
        frame, items_, first_, shown, marker_width, [&](std::size_t i) { return marker(i, style); },
        style);
  }

 private:
  Reaction submit() {
    const bool none = std::find(chosen_.begin(), chosen_.end(), true) == chosen_.end();
    if (none && options_.requirement == Requirement::at_least_one) {
      warn_ = true;
      return Reaction::keep;
    }
    return Reaction::submit;
  }

  void toggle_all() {
    const bool all = std::find(chosen_.begin(), chosen_.end(), false) == chosen_.end();
    std::fill(chosen_.begin(), chosen_.end(), !all);
  }

  // Pointer (on the cursor's item) and check box of item i.
  std::string marker(std::size_t i, const Style& style) const {
    const std::string_view pointer = glyph(Glyph::pointer, style.unicode);
    std::string out = i == cursor_ ? paint(pointer, Color::cyan, style)
                                   : std::string(display_width(pointer), ' ');
    out.push_back(' ');
    out.append(chosen_[i]
                   ? paint(glyph(Glyph::checkbox_selected, style.unicode), Color::green, style)
                   : paint(glyph(Glyph::checkbox_unselected, style.unicode), Color::dim, style));
    out.push_back(' ');
    return out;
  }

  std::string message_;
  const std::vector<Item>& items_;
  MultiSelectOptions options_;
  std::vector<bool> chosen_;
  std::size_t cursor_ = 0;
  list::Window window_;
  std::size_t first_ = 0;
  bool warn_ = false;
};

}  // namespace

std::vector<std::string> multiselect(std::string_view message, const std::vector<Item>& items,
                                     const std::vector<std::string>& initial,
                                     MultiSelectOptions options) {
  MultiSelect prompt(message, items, initial, options);
  run(prompt);
  return prompt.values();
}

}  // namespace prompt
