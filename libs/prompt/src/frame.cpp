/*
 * Formats the frame pieces as strings and writes each through output::write with current_style().
 * The intro uses append_wrapped with the bar start glyph; the two closings share closing and
 * differ only in the message colour. format_note builds a box whose rows are an empty row, the
 * wrapped body and another empty row. inner is the widest visible width among these rows and the
 * title, and the top border, padded rows and bottom border are all derived from it so that their
 * right edges line up.
 */
#include "prompt/frame.hpp"

#include <algorithm>
#include <vector>

#include <prompt/glyph.hpp>
#include <prompt/text.hpp>

#include "block.hpp"
#include "output.hpp"
#include "screen_rows.hpp"

namespace prompt {
namespace {

// Closing lines: a bar line, the end of the bar with the message, then an empty line.
std::string closing(std::string_view message, Color color, const Style& style) {
  std::string out;
  block::append_bar_line(out, style);
  bool first = true;
  for (const std::string& line : wrap(message, block::text_width(style))) {
    // Only the first line carries bar_end; later lines get one space, so their text aligns under
    // the first line's text.
    out.append(first ? paint(glyph(Glyph::bar_end, style.unicode), Color::dim, style) : " ");
    if (!line.empty()) out.append("  ").append(paint(line, color, style));
    out.push_back('\n');
    first = false;
  }
  // The extra line break leaves an empty line after the message.
  out.push_back('\n');
  return out;
}

std::string repeat(std::string_view piece, std::size_t count) {
  std::string out;
  out.reserve(piece.size() * count);
  for (std::size_t i = 0; i < count; ++i)
    out.append(piece);
  return out;
}

// One row of the note's box: bar, the line padded to `inner` columns, right border.
void append_row(std::string& out, std::string_view line, std::size_t inner, const Style& style) {
  const std::string bar = block::bar(style);
  out.append(bar).append("  ").append(line);
  // The padding of inner minus the line's width plus 2 puts every right bar at the same column.
  // For example, with inner 10 a four-column line is followed by 8 spaces. inner is at least each
  // row's width, so the subtraction cannot wrap.
  out.append(inner - screen_rows::visible_width(line) + 2, ' ').append(bar).push_back('\n');
}

// The title on one line that fits the box's top border: its lines joined, cut where too wide.
std::string title_line(std::string_view title, std::size_t width, const Style& style) {
  std::string joined(title);
  // Line breaks become spaces, so the title stays on the single top border line.
  std::replace(joined.begin(), joined.end(), '\n', ' ');
  return block::cut(joined, width, style);
}

}  // namespace

std::string format_intro(std::string_view title, const Style& style) {
  std::string out;
  block::append_wrapped(out, title,
                        paint(glyph(Glyph::bar_start, style.unicode), Color::dim, style), style);
  return out;
}

std::string format_outro(std::string_view message, const Style& style) {
  return closing(message, Color::bold, style);
}

std::string format_outro_cancel(std::string_view message, const Style& style) {
  return closing(message, Color::red, style);
}

std::string format_note(std::string_view title, std::string_view body, const Style& style) {
  // Box: margin, text, two spaces and the border make six columns besides the text.
  const std::size_t avail = block::text_width(style, 6);
  const std::string top = title_line(title, avail, style);
  std::vector<std::string> rows(1);
  for (std::string& line : wrap(body, avail))
    rows.push_back(std::move(line));
  rows.emplace_back();
  const std::size_t top_width = screen_rows::visible_width(top);
  std::size_t inner = top_width;
  for (const std::string& row : rows)
    inner = std::max(inner, screen_rows::visible_width(row));

  const std::string_view line = glyph(Glyph::box_horizontal, style.unicode);
  std::string out;
  block::append_bar_line(out, style);
  out.append(paint(glyph(Glyph::step_submit, style.unicode), Color::green, style))
      .append("  ")
      .append(top)
      .append(" ")
      .append(paint(repeat(line, inner - top_width + 1) +
                        std::string(glyph(Glyph::box_top_right, style.unicode)),
                    Color::dim, style))
      .push_back('\n');
  for (const std::string& row : rows)
    append_row(out, row, inner, style);
  // inner plus 4 horizontals between the two corners also spans inner plus 6 columns. The bottom
  // left corner uses the tee glyph, so it joins the bar above.
  out.append(paint(std::string(glyph(Glyph::box_bottom_left, style.unicode)) +
                       repeat(line, inner + 4) +
                       std::string(glyph(Glyph::box_bottom_right, style.unicode)),
                   Color::dim, style))
      .push_back('\n');
  return out;
}

void intro(std::string_view title) {
  output::write(format_intro(title, current_style()));
}
void outro(std::string_view message) {
  output::write(format_outro(message, current_style()));
}
void outro_cancel(std::string_view message) {
  output::write(format_outro_cancel(message, current_style()));
}
void note(std::string_view title, std::string_view body) {
  output::write(format_note(title, body, current_style()));
}

}  // namespace prompt
