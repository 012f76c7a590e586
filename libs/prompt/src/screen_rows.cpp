/*
 * Measures lines that may hold ANSI escape sequences in terminal rows, so that drawn text can be
 * erased later. visible_width skips escapes; of and above turn widths into counts of wrapped rows;
 * above_end gives how many rows the cursor is below the first row once the text is drawn. clear_up
 * turns such a count into a carriage return, a cursor-up and an erase-down sequence.
 */
#include "screen_rows.hpp"

#include <algorithm>

#include <prompt/text.hpp>

namespace prompt::screen_rows {
namespace {

// Length of the escape sequence at the start of `text` (CSI or a two-byte one).
std::size_t escape_length(std::string_view text) {
  if (text.size() < 2) return text.size();
  // A non-CSI escape counts as two bytes; a CSI runs to its final byte in 0x40 to 0x7e, or to the
  // end of the text when it is cut short.
  if (text[1] != '[') return 2;
  std::size_t end = 2;
  while (end < text.size() && !(text[end] >= 0x40 && text[end] <= 0x7e))
    ++end;
  return end < text.size() ? end + 1 : end;
}

}  // namespace

std::size_t visible_width(std::string_view line) {
  std::size_t columns = 0;
  while (!line.empty()) {
    const std::size_t esc = line.find('\x1b');
    columns += display_width(line.substr(0, esc));
    if (esc == std::string_view::npos) break;
    line.remove_prefix(esc);
    line.remove_prefix(escape_length(line));
  }
  return columns;
}

std::string fit(std::string_view line, std::size_t width, std::string_view marker) {
  if (visible_width(line) <= width) return std::string(line);
  const std::size_t marker_width = display_width(marker);
  const std::size_t room = marker_width > width ? width : width - marker_width;
  std::string out;
  bool styled = false;
  std::size_t used = 0;
  while (!line.empty()) {
    if (line.front() == '\x1b') {
      const std::size_t length = escape_length(line);
      out.append(line.substr(0, length));
      line.remove_prefix(length);
      styled = true;
      continue;
    }
    // Copies one grapheme at a time and stops early at an escape, so sequences are copied whole
    // and add no width.
    const std::size_t end = std::min(next_grapheme(line, 0), line.find('\x1b'));
    const std::size_t columns = display_width(line.substr(0, end));
    if (used + columns > room) break;
    out.append(line.substr(0, end));
    used += columns;
    line.remove_prefix(end);
  }
  if (marker_width <= width) out.append(marker);
  // An escape copied may have left a style on while the text after the cut is dropped, so a reset
  // closes it.
  if (styled) out.append("\x1b[0m");
  return out;
}

std::size_t of(std::string_view line, std::size_t columns) {
  if (columns == 0) return 1;
  const std::size_t width = visible_width(line);
  // Rounds up: a 25-column line on an 80-column screen takes 1 row, an 81-column one takes 2, and
  // an empty line still takes 1.
  return width == 0 ? 1 : (width + columns - 1) / columns;
}

std::size_t above(const std::vector<std::string>& lines, std::size_t row, std::size_t column,
                  std::size_t columns) {
  std::size_t up = 0;
  for (std::size_t i = 0; i < row && i < lines.size(); ++i)
    up += of(lines[i], columns);
  return columns == 0 ? up : up + column / columns;
}

std::size_t above_end(const std::vector<std::string>& lines, std::size_t columns) {
  if (lines.empty()) return 0;
  const std::size_t last = lines.size() - 1;
  const std::size_t width = visible_width(lines[last]);
  // Behind a line that fills its last row the cursor still sits on that row.
  return above(lines, last, 0, columns) + (width == 0 || columns == 0 ? 0 : (width - 1) / columns);
}

std::vector<std::string> split(std::string_view text) {
  std::vector<std::string> lines;
  for (;;) {
    const std::size_t nl = text.find('\n');
    lines.emplace_back(text.substr(0, nl));
    // Text that ends in a newline yields a final empty line, the row where the cursor sits after
    // it.
    if (nl == std::string_view::npos) return lines;
    text.remove_prefix(nl + 1);
  }
}

std::string clear_up(std::size_t up) {
  std::string out = "\r";
  if (up > 0) out.append("\x1b[").append(std::to_string(up)).push_back('A');
  out.append("\x1b[J");
  return out;
}

}  // namespace prompt::screen_rows
