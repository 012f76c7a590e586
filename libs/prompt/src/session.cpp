#include "session.hpp"

#include <string>

#include "output.hpp"

namespace prompt {
namespace {

constexpr std::string_view hide_cursor = "\x1b[?25l";
constexpr std::string_view show_cursor = "\x1b[?25h";

void append_move(std::string& out, std::size_t count, char direction) {
  if (count == 0) return;
  out.append("\x1b[").append(std::to_string(count)).push_back(direction);
}

}  // namespace

Session::Session() {}

Session::~Session() {
  output::write(show_cursor);
}

Style Session::style() {
  Style s = current_style();
  if (s.width > 1) --s.width;
  return s;
}

void Session::draw(const Frame& frame) {
  std::string out;
  if (drawn_) {
    out.push_back('\r');
    append_move(out, cursor_row_, 'A');
    out.append("\x1b[J");
  }
  bool first = true;
  for (const std::string& line : frame.lines) {
    if (!first) out.push_back('\n');
    out.append(line);
    first = false;
  }
  const std::size_t last = frame.lines.empty() ? 0 : frame.lines.size() - 1;
  if (frame.cursor) {
    append_move(out, last - frame.cursor->row, 'A');
    out.push_back('\r');
    append_move(out, frame.cursor->column, 'C');
    out.append(show_cursor);
    cursor_row_ = frame.cursor->row;
  } else {
    out.append(hide_cursor);
    cursor_row_ = last;
  }
  drawn_ = true;
  output::write(out);
}

void Session::finish(const Frame& frame) {
  Frame final_frame = frame;
  final_frame.cursor.reset();
  draw(final_frame);
  output::write("\n");
}

}  // namespace prompt
