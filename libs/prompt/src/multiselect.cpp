/*
 * Runs a checkbox prompt and returns the values of the marked items in item order. MultiSelect
 * keeps the marks in chosen_, parallel to the items, with a cursor and scroll window for the key
 * mode and a page offset for the line mode. run() drives it through on_key or on_line and draws it
 * through the add_ methods. Both modes finish through submit(), which refuses an empty choice when
 * at least one item is required.
 */
#include <algorithm>

#include <prompt/glyph.hpp>
#include <prompt/multiselect.hpp>
#include <prompt/text.hpp>

#include "list.hpp"
#include "session.hpp"
#include "typed_answer.hpp"

namespace prompt {
namespace {

constexpr std::string_view nothing_chosen = "Select at least one item";
constexpr std::string_view numbers_wanted = "Type item numbers separated by spaces, 0 for none";
constexpr std::string_view pages_wanted = "Type item numbers, 0 for none, > or < for more";

// Whether the cursor's item shows the pointer (not in the line mode, which has no cursor).
enum class Pointer { shown, hidden };

class MultiSelect {
 public:
  MultiSelect(std::string_view message, const std::vector<Item>& items,
              const std::vector<std::string>& initial, MultiSelectOptions options)
      : message_(message), items_(items), options_(options), chosen_(items.size(), false) {
    // An item starts marked when its value appears in initial; values in initial that match no
    // item are ignored.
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
    warning_ = {};
    if (key.code == key::Code::enter) return submit();
    // Space toggles the cursor's item; the empty check keeps chosen_[0] from being indexed on an
    // empty list.
    if (key.code == key::Code::character && key.text == " " && !items_.empty())
      chosen_[cursor_] = !chosen_[cursor_];
    if (key.code == key::Code::character && key.text == "a") toggle_all();
    // Every key still goes through step, so space or "a" leaves the cursor in place while arrows
    // move it; window_.page() is the row count from the last draw.
    cursor_ = list::step(cursor_, items_.size(), key, window_.page());
    return Reaction::keep;
  }

  // Typed item numbers replace the choice; "0" chooses none, an empty line keeps the marks.
  // A list longer than its rows shows them a page at a time: ">" and "<" turn the page.
  Reaction on_line(std::string_view line) {
    warning_ = {};
    const std::string typed = typed_answer::normalized(line);
    if (paged() && (typed == ">" || typed == "<")) {
      const std::size_t rows = page_rows();
      // last is the start of the final page: 23 items in pages of 10 give 22 / 10 * 10 = 20, so
      // ">" stops at 20 and "<" from 10 returns to 0.
      const std::size_t last = (items_.size() - 1) / rows * rows;
      page_ = typed == ">" ? std::min(page_ + rows, last) : (page_ > rows ? page_ - rows : 0);
      return Reaction::keep;
    }
    if (typed == "0") {
      std::fill(chosen_.begin(), chosen_.end(), false);
    } else if (!typed.empty()) {
      // Each value returned is used directly as an index into chosen_; a line it rejects keeps the
      // old marks and shows the hint.
      const auto numbers = typed_answer::numbers(typed, items_.size());
      if (!numbers) {
        warning_ = numbers_wanted;
        return Reaction::keep;
      }
      std::fill(chosen_.begin(), chosen_.end(), false);
      for (std::size_t i : *numbers)
        chosen_[i] = true;
    }
    // A valid line both replaces the marks and submits, so "0" still ends with a warning when a
    // choice is required.
    return submit();
  }

  void add_lines(Frame& frame, const Style& style) const {
    // Draws page_rows items from page_, without a pointer and numbered across the whole list; the
    // last page may hold fewer, such as items 20 to 22 of 23.
    list::add_rows(
        frame, items_, page_, std::min(page_rows(), items_.size() - page_), marker_width(style),
        [&](std::size_t i) { return marker(i, style, Pointer::hidden); }, style,
        list::Numbering::numbered);
    add_row(frame, paint(paged() ? pages_wanted : numbers_wanted, Color::dim, style), style);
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
  std::string_view warning() const { return warning_; }

  void add_body(Frame& frame, const Style& style) const {
    // The row count depends on the lines already in the frame, so the message must be added before
    // the body.
    const std::size_t shown = list::rows_shown(items_.size(), options_.max_rows, frame.lines.size(),
                                               Session::screen_height());
    // The mutable window_ lets this const draw move the scroll position, which then persists to
    // the next draw and to the page keys.
    const std::size_t first = window_.follow(cursor_, items_.size(), shown);
    list::add_rows(
        frame, items_, first, shown, marker_width(style),
        [&](std::size_t i) { return marker(i, style); }, style);
  }

 private:
  Reaction submit() {
    const bool none = std::find(chosen_.begin(), chosen_.end(), true) == chosen_.end();
    if (none && options_.requirement == Requirement::at_least_one) {
      warning_ = nothing_chosen;
      return Reaction::keep;
    }
    return Reaction::submit;
  }

  // The rows of one page of the line mode: at most `max_rows`, all when that is 0.
  std::size_t page_rows() const {
    return options_.max_rows == 0 ? items_.size() : std::min(options_.max_rows, items_.size());
  }

  bool paged() const { return page_rows() < items_.size(); }

  static std::size_t marker_width(const Style& style) {
    // Counts the same parts that marker() builds: pointer, space, check box, space.
    return display_width(glyph(Glyph::pointer, style.unicode)) +
           display_width(glyph(Glyph::checkbox_selected, style.unicode)) + 2;
  }

  void toggle_all() {
    // When every item is marked, "a" clears them all; otherwise it marks them all.
    const bool all = std::find(chosen_.begin(), chosen_.end(), false) == chosen_.end();
    std::fill(chosen_.begin(), chosen_.end(), !all);
  }

  // Pointer (on the cursor's item, unless hidden) and check box of item i.
  std::string marker(std::size_t i, const Style& style, Pointer shown = Pointer::shown) const {
    const std::string_view pointer = glyph(Glyph::pointer, style.unicode);
    // A hidden pointer becomes spaces of its width so the check boxes stay aligned.
    std::string out = i == cursor_ && shown == Pointer::shown
                          ? paint(pointer, Color::cyan, style)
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
  mutable list::Window window_;  // where the view scrolled to, kept between draws
  std::size_t page_ = 0;         // the line mode's first item shown
  std::string_view warning_;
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
