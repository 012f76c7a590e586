#include "session.hpp"

#include <algorithm>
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

std::size_t rows_of(const std::vector<std::string>& lines, std::size_t columns) {
  std::size_t rows = 0;
  for (const std::string& line : lines)
    rows += screen_rows::of(line, columns);
  return rows;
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

// Rows from the first row this session drew to the cursor. When the screen changed size, more
// of them may lie above the cursor than the screen holds above it: those went above its top
// edge, and the lines wholly among them are kept as hidden. Moving up stops at the top edge,
// and the cursor's row is overestimated, never underestimated, so the rows taken for hidden
// are never more than went above the edge: a redraw can leave a row of an old frame behind,
// but never erases a row above the session's own.
std::size_t Session::rows_up(std::size_t columns, std::size_t height) {
  const std::size_t up = rows_of(hidden_, columns) + rows_above_cursor(drawn_, columns);
  if (columns == drawn_columns_ && height == drawn_height_) return up;
  if (columns < drawn_columns_) {
    // Rows re-wrapped narrower above the cursor may have pushed it down, as far as the bottom.
    row_bound_ = height - 1;
  } else {
    // A taller screen moves the cursor down at most by the rows it brings back from above.
    const std::size_t grown = height > drawn_height_ ? height - drawn_height_ : 0;
    row_bound_ = std::min(height - 1, row_bound_ + grown);
  }
  const std::size_t beyond = up > row_bound_ ? up - row_bound_ : 0;
  std::vector<std::string> lines = std::move(hidden_);
  lines.insert(lines.end(), drawn_.lines.begin(), drawn_.lines.end());
  hidden_.clear();
  std::size_t rows = 0;
  for (std::string& line : lines) {
    rows += screen_rows::of(line, columns);
    if (rows > beyond) break;
    hidden_.push_back(std::move(line));
  }
  return up;
}

void Session::draw(const Frame& frame) {
  std::string out;
  const std::size_t columns = terminal_width();
  const std::size_t height = screen_height();
  // The lowest row the frame can start on: a frame drawn afresh may start anywhere, moving up
  // stops at the top edge at the latest.
  std::size_t top_bound = height - 1;
  // After a stop the screen no longer holds the old frame: draw afresh where the cursor is.
  const bool kept = has_drawn_ && drawn_in_ == terminal::stop_count();
  if (!kept) hidden_.clear();
  if (has_drawn_) out.push_back('\r');
  if (kept) {
    const std::size_t up = rows_up(columns, height);
    append_move(out, up, 'A');
    top_bound = row_bound_ > up ? row_bound_ - up : 0;
  }
  // Each row is erased whole before its line is drawn: that also clears the mark a terminal
  // that re-wraps on resize left on a row it wrapped, which would otherwise join this line to
  // the next one at the next resize. The rows below the last line go at the end. (Erasing the
  // whole screen from its top corner at once would make some terminals push the old screen
  // into the scrollback on every key.)
  bool first = true;
  for (const std::string& line : frame.lines) {
    if (!first) out.push_back('\n');
    out.append("\x1b[2K").append(line);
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
  drawn_columns_ = columns;
  drawn_height_ = height;
  row_bound_ = std::min(height - 1, top_bound + rows_above_cursor(frame, columns));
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
