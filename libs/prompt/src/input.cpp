#include "prompt/input.hpp"

#include <prompt/text.hpp>

#include "block.hpp"
#include "list.hpp"
#include "session.hpp"

namespace prompt {
namespace {

// Pasted text as one line: each line break (CR LF, CR or LF) and tab becomes a space, other
// control characters are dropped.
std::string one_line(std::string_view pasted) {
  std::string out;
  for (std::size_t i = 0; i < pasted.size(); ++i) {
    const char c = pasted[i];
    if (c == '\r' && i + 1 < pasted.size() && pasted[i + 1] == '\n') continue;
    if (c == '\r' || c == '\n' || c == '\t')
      out.push_back(' ');
    else if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f)
      out.push_back(c);
  }
  return out;
}

// A line of text being edited; `cursor` is a byte offset on a user-perceived character's
// boundary, so editing never splits one.
class TextInput {
 public:
  TextInput(std::string_view message, std::string_view placeholder)
      : message_(message), placeholder_(placeholder) {}

  Reaction on_key(const key::Key& key) {
    switch (key.code) {
      case key::Code::enter:
        return Reaction::submit;
      case key::Code::character:
        insert(key.text);
        break;
      case key::Code::paste:
        insert(one_line(key.text));
        break;
      case key::Code::backspace:
        if (cursor_ > 0) {
          std::size_t start = previous(cursor_);
          value_.erase(start, cursor_ - start);
          cursor_ = start;
        }
        break;
      case key::Code::del:
        if (cursor_ < value_.size()) value_.erase(cursor_, next(cursor_) - cursor_);
        break;
      case key::Code::left:
        cursor_ = cursor_ > 0 ? previous(cursor_) : 0;
        break;
      case key::Code::right:
        cursor_ = next(cursor_);
        break;
      case key::Code::home:
        cursor_ = 0;
        break;
      case key::Code::end:
        cursor_ = value_.size();
        break;
      case key::Code::kill_line:
        value_.erase(0, cursor_);
        cursor_ = 0;
        break;
      default:
        break;
    }
    return Reaction::keep;
  }

  Reaction on_line(std::string_view line) {
    value_ = one_line(line);
    return Reaction::submit;
  }

  void add_lines(Frame& frame, const Style& style) const {
    if (!placeholder_.empty()) add_row(frame, paint(placeholder_, Color::dim, style), style);
  }

  std::string_view message() const { return message_; }
  const std::string& answer() const { return value_; }
  std::string_view warning() const { return {}; }

  void add_body(Frame& frame, const Style& style) const {
    const std::size_t width = block::text_width(style);
    if (value_.empty()) {
      frame.cursor = Position{frame.lines.size(), block::margin};
      add_row(frame, paint(block::cut(placeholder_, width, style), Color::dim, style), style);
    } else {
      add_value_rows(frame, width, style);
    }
  }

 private:
  void insert(std::string_view text) {
    value_.insert(cursor_, text);
    cursor_ += text.size();
  }

  std::size_t previous(std::size_t at) const { return previous_grapheme(value_, at); }
  std::size_t next(std::size_t at) const { return next_grapheme(value_, at); }

  // The value broken between characters into rows of `width` columns, and the cursor's cell
  // (row, column behind the margin).
  std::vector<std::string> value_rows(std::size_t width, Position& cursor) const {
    std::vector<std::string> rows(1);
    std::size_t used = 0;
    for (std::size_t at = 0; at <= value_.size();) {
      if (at == cursor_) cursor = Position{rows.size() - 1, used};
      if (at == value_.size()) break;
      const std::size_t end = next(at);
      const std::string_view ch(value_.data() + at, end - at);
      const std::size_t w = display_width(ch);
      if (used + w > width) {
        rows.emplace_back();
        used = 0;
        continue;  // the character opens the next row
      }
      rows.back().append(ch);
      used += w;
      at = end;
    }
    if (cursor.column >= width) {
      rows.emplace_back();
      cursor = Position{rows.size() - 1, 0};
    }
    return rows;
  }

  // The rows of the value that fit on the screen below the lines above them, those around
  // the cursor, with "..." for the rows above and below; a frame taller than the screen
  // could not be drawn again in place.
  void add_value_rows(Frame& frame, std::size_t width, const Style& style) const {
    Position cursor;
    const std::vector<std::string> rows = value_rows(width, cursor);
    const std::size_t shown =
        list::rows_shown(rows.size(), 0, frame.lines.size(), Session::screen_height());
    const std::size_t first = window_.follow(cursor.row, rows.size(), shown);
    if (first > 0) list::add_more_row(frame, style);
    for (std::size_t row = first; row < first + shown; ++row) {
      if (row == cursor.row)
        frame.cursor = Position{frame.lines.size(), block::margin + cursor.column};
      add_row(frame, rows[row], style);
    }
    if (first + shown < rows.size()) list::add_more_row(frame, style);
  }

  std::string message_;
  std::string placeholder_;
  std::string value_;
  std::size_t cursor_ = 0;
  mutable list::Window window_;  // where the rows scrolled to, kept between draws
};

}  // namespace

std::string input(std::string_view message, std::string_view placeholder) {
  TextInput prompt(message, placeholder);
  run(prompt);
  return prompt.answer();
}

}  // namespace prompt
