#include "list.hpp"

#include <prompt/text.hpp>

#include <algorithm>

namespace prompt::list {

std::size_t Window::follow(std::size_t cursor, std::size_t count, std::size_t rows) {
  if (rows == 0 || count <= rows) return top_ = 0;
  if (cursor < top_) top_ = cursor;
  if (cursor >= top_ + rows) top_ = cursor + 1 - rows;
  top_ = std::min(top_, count - rows);
  return top_;
}

std::size_t step(std::size_t cursor, std::size_t count, const key::Key& key) {
  if (count == 0) return 0;
  const bool is_char = key.code == key::Code::character;
  if (key.code == key::Code::up || (is_char && key.text == "k"))
    return cursor == 0 ? count - 1 : cursor - 1;
  if (key.code == key::Code::down || (is_char && key.text == "j"))
    return cursor + 1 == count ? 0 : cursor + 1;
  return cursor;
}

std::string label_text(const Item& item, std::size_t width, const Style& style) {
  std::string out(truncate(item.label, width));
  if (item.hint.empty()) return out;
  const std::size_t used = display_width(out);
  if (used + 3 >= width) return out;
  const std::string hint = "(" + item.hint + ")";
  out.push_back(' ');
  out.append(paint(truncate(hint, width - used - 1), Color::dim, style));
  return out;
}

void add_more_row(Frame& frame, const Style& style) {
  add_row(frame, paint("...", Color::dim, style), style);
}

}  // namespace prompt::list
