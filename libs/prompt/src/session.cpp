#include "session.hpp"

#include <string>

#include <prompt/glyph.hpp>

#include "output.hpp"
#include "screen_rows.hpp"

namespace prompt {
namespace {

constexpr std::string_view hide_cursor = "\x1b[?25l";
constexpr std::string_view show_cursor = "\x1b[?25h";
constexpr std::size_t default_height = 24;

void append_move(std::string& out, std::size_t count, char direction) {
  if (count == 0) return;
  out.append("\x1b[").append(std::to_string(count)).push_back(direction);
}

// Rows from the top of the drawn frame to where the cursor is now.
std::size_t rows_above_cursor(const Frame& frame, std::size_t columns) {
  if (frame.cursor)
    return screen_rows::above(frame.lines, frame.cursor->row, frame.cursor->column, columns);
  return screen_rows::above_end(frame.lines, columns);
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

std::size_t Session::screen_height() {
  const std::size_t rows = terminal::rows();
  return rows == 0 ? default_height : rows;
}

bool Session::line_mode() {
  return !cursor_control_enabled() || !terminal::stdin_takes_keys();
}

void Session::draw(const Frame& frame) {
  std::string out;
  if (has_drawn_) {
    // After a stop the screen no longer holds the old frame: draw afresh where the cursor is.
    const bool kept = drawn_in_ == terminal::stop_count();
    out.push_back('\r');
    append_move(out, kept ? rows_above_cursor(drawn_, terminal_width()) : 0, 'A');
  }
  // Each line overwrites an old one and erases what is left of it; the rows below the last
  // one go at the end. (Erasing the whole screen from its top corner at once would make some
  // terminals push the old screen into the scrollback on every key.)
  bool first = true;
  for (const std::string& line : frame.lines) {
    if (!first) out.append("\x1b[K\n");
    out.append(line);
    first = false;
  }
  out.append("\x1b[J");
  const std::size_t last = frame.lines.empty() ? 0 : frame.lines.size() - 1;
  if (frame.cursor) {
    append_move(out, last - frame.cursor->row, 'A');
    out.push_back('\r');
    append_move(out, frame.cursor->column, 'C');
    out.append(show_cursor);
  } else {
    out.append(hide_cursor);
  }
  drawn_ = frame;
  has_drawn_ = true;
  drawn_in_ = terminal::stop_count();
  output::write(out);
}

void Session::finish(const Frame& frame) {
  Frame final_frame = frame;
  final_frame.cursor.reset();
  draw(final_frame);
  output::write("\n");
}

void print_lines(const Frame& frame) {
  std::string out;
  for (const std::string& line : frame.lines)
    out.append(line).push_back('\n');
  output::write(out);
}

void print_answer_start(const Style& style) {
  output::write(paint(glyph(Glyph::bar_end, style.unicode), Color::dim, style) + "  ");
}

void print_refusal(std::string_view warning, const Style& style) {
  output::write(paint(glyph(Glyph::warning, style.unicode), Color::yellow, style) + "  " +
                std::string(warning) + "\n");
}

}  // namespace prompt
