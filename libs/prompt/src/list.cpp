/*
 * Works out which slice of a selection list is on screen and how each item row reads.
 * Window::follow keeps the scroll position between draws and records the page size that step()
 * uses for PgUp and PgDn. rows_shown picks the slice height from the screen. label_text,
 * number_text and add_more_row supply the pieces that add_rows stacks into a frame.
 */
#include "list.hpp"

#include <algorithm>

#include <prompt/glyph.hpp>
#include <prompt/text.hpp>

#include "block.hpp"

namespace prompt::list {

std::size_t Window::follow(std::size_t cursor, std::size_t count, std::size_t rows) {
  page_ = std::max<std::size_t>(1, rows == 0 ? count : std::min(rows, count));
  if (rows == 0 || count <= rows) return top_ = 0;
  if (cursor < top_) top_ = cursor;
  // A cursor below the window shifts it so the cursor sits on the last row: cursor 7 with 4 rows
  // gives top 4, showing items 4 to 7.
  if (cursor >= top_ + rows) top_ = cursor + 1 - rows;
  // Keeps the window full at the bottom: with 10 items and 4 rows, top never passes 6, so items 6
  // to 9 fill the rows.
  top_ = std::min(top_, count - rows);
  return top_;
}

std::size_t rows_shown(std::size_t count, std::size_t max_rows, std::size_t used,
                       std::size_t height) {
  const std::size_t limit = max_rows == 0 ? count : std::min(max_rows, count);
  // Height 20 with 5 used lines leaves room 14, one row being kept for the end line; a list of 14
  // or fewer with no row limit then shows whole, without markers.
  const std::size_t room = height > used + 1 ? height - used - 1 : 1;
  if (limit == count && count <= room) return count;
  // A window with a marker row above and below it.
  return std::max<std::size_t>(1, std::min(limit, room > 2 ? room - 2 : 1));
}

std::size_t step(std::size_t cursor, std::size_t count, const key::Key& key, std::size_t page) {
  if (count == 0) return 0;
  switch (key.code) {
    case key::Code::home:
      return 0;
    case key::Code::end:
      return count - 1;
    case key::Code::page_up:
      // The cursor is unsigned, so a page up past the start clamps to the first item instead of
      // subtracting below zero.
      return cursor > page ? cursor - page : 0;
    case key::Code::page_down:
      return std::min(cursor + page, count - 1);
    default:
      break;
  }
  const bool is_char = key.code == key::Code::character;
  if (key.code == key::Code::up || (is_char && key.text == "k"))
    return cursor == 0 ? count - 1 : cursor - 1;
  if (key.code == key::Code::down || (is_char && key.text == "j"))
    return cursor + 1 == count ? 0 : cursor + 1;
  return cursor;
}

std::string label_text(const Item& item, std::size_t width, const Style& style) {
  const std::size_t label_width = display_width(item.label);
  const std::size_t ellipsis_width = display_width(glyph(Glyph::ellipsis, style.unicode));
  // The hint needs a space, its parentheses and at least the ellipsis.
  if (item.hint.empty() || label_width + 3 + ellipsis_width > width)
    return block::cut(item.label, width, style);
  // room excludes the label and its space, and two of it go to the parentheses; the check above
  // makes room - 2 at least the ellipsis width.
  const std::size_t room = width - label_width - 1;
  std::string hint = "(";
  hint.append(block::cut(item.hint, room - 2, style)).push_back(')');
  std::string out = item.label;
  out.push_back(' ');
  return out.append(paint(hint, Color::dim, style));
}

std::string number_text(std::size_t i, std::size_t count) {
  std::string number = std::to_string(i + 1);
  const std::size_t digits = std::to_string(count).size();
  return std::string(digits - number.size(), ' ') + number + ". ";
}

void add_more_row(Frame& frame, const Style& style) {
  add_row(frame, paint("...", Color::dim, style), style);
}

}  // namespace prompt::list
