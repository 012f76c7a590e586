#pragma once

// The rows of a selection list: which items show when the list is longer than its row
// limit or the terminal, and how an item's label and hint are laid out.

#include <cstddef>
#include <string>
#include <vector>

#include <prompt/item.hpp>
#include <prompt/style.hpp>

#include "key.hpp"
#include "prompt_frame.hpp"

namespace prompt::list {

/// The first item shown, moved as little as possible so that `cursor` stays among the `rows`
/// shown (rows 0: all). Starts at 0.
class Window {
 public:
  /// Follows the cursor; returns the first item shown.
  std::size_t follow(std::size_t cursor, std::size_t count, std::size_t rows);

  /// Items shown by the last follow() (all of them when it had no limit), at least one: how
  /// far a page key moves.
  std::size_t page() const { return page_; }

 private:
  std::size_t top_ = 0;
  std::size_t page_ = 1;
};

/// How many of `count` items to show at a time: at most `max_rows` (0: no limit), and no more
/// than fit on a screen of `height` rows below the `used` lines above them, leaving a row for
/// the end line and rows for the "..." markers. At least one.
std::size_t rows_shown(std::size_t count, std::size_t max_rows, std::size_t used,
                       std::size_t height);

/// The cursor after the key: up/k and down/j move one item, wrapping around at the ends; Home
/// and End go to the first and last item; PgUp and PgDn move `page` items, stopping at the
/// ends; other keys leave it.
std::size_t step(std::size_t cursor, std::size_t count, const key::Key& key, std::size_t page);

/// Whether item rows carry their number (the line mode picks items by number).
enum class Numbering { none, numbered };

/// Adds the rows of items [first, first + shown): `marker(i)` (already painted, of `marker_width`
/// columns), the number when asked, then the label and the hint dimmed in parentheses, cut to
/// the width. Rows above and below the window show "...".
template <class Marker>
void add_rows(Frame& frame, const std::vector<Item>& items, std::size_t first, std::size_t shown,
              std::size_t marker_width, Marker marker, const Style& style,
              Numbering numbering = Numbering::none);

/// One item row after its marker: the label, then the hint, cut to `width` columns with "…";
/// the hint is cut first, the label only when it does not fit on its own.
std::string label_text(const Item& item, std::size_t width, const Style& style);

/// "N. " for item position `i` (from 0) of `count`, padded to the widest number.
std::string number_text(std::size_t i, std::size_t count);

/// Adds the "..." row that stands for hidden items.
void add_more_row(Frame& frame, const Style& style);

template <class Marker>
void add_rows(Frame& frame, const std::vector<Item>& items, std::size_t first, std::size_t shown,
              std::size_t marker_width, Marker marker, const Style& style, Numbering numbering) {
  const std::size_t width = style.width > 3 + marker_width ? style.width - 3 - marker_width : 1;
  if (first > 0) add_more_row(frame, style);
  for (std::size_t i = first; i < first + shown; ++i) {
    std::string row = marker(i);
    std::size_t room = width;
    if (numbering == Numbering::numbered) {
      const std::string number = number_text(i, items.size());
      room = room > number.size() ? room - number.size() : 1;
      row.append(number);
    }
    add_row(frame, row + label_text(items[i], room, style), style);
  }
  if (first + shown < items.size()) add_more_row(frame, style);
}

}  // namespace prompt::list
