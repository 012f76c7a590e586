/*
 * Builds prompt frames line by line. open_frame starts with a bar line and the wrapped message,
 * add_row and add_answer append rows behind the bar, and close_frame ends an active frame with the
 * end of the bar or a warning. Prefixed lines go through add_prefixed, which puts two spaces
 * between prefix and text.
 */
#include "prompt_frame.hpp"

#include <prompt/glyph.hpp>
#include <prompt/text.hpp>

#include "block.hpp"

namespace prompt {
namespace {

std::string step_glyph(Phase phase, const Style& style) {
  switch (phase) {
    case Phase::active:
      return paint(glyph(Glyph::step_active, style.unicode), Color::cyan, style);
    case Phase::submitted:
      return paint(glyph(Glyph::step_submit, style.unicode), Color::green, style);
    case Phase::cancelled:
      return paint(glyph(Glyph::step_cancel, style.unicode), Color::red, style);
  }
  // Reached only for a value outside the enumerators, giving an empty prefix.
  return {};
}

void add_prefixed(Frame& frame, std::string_view prefix, std::string_view text) {
  std::string line(prefix);
  // An empty text leaves the prefix alone, with no trailing spaces.
  if (!text.empty()) line.append("  ").append(text);
  frame.lines.push_back(std::move(line));
}

}  // namespace

Frame open_frame(std::string_view message, Phase phase, const Style& style) {
  Frame frame;
  const std::string bar = block::bar(style);
  frame.lines.push_back(bar);
  const std::string first = step_glyph(phase, style);
  bool is_first = true;
  for (const std::string& line : wrap(message, block::text_width(style))) {
    // Only the first wrapped line carries the phase glyph; the lines after it sit behind the plain
    // bar.
    add_prefixed(frame, is_first ? first : bar, line);
    is_first = false;
  }
  return frame;
}

void add_row(Frame& frame, std::string_view text, const Style& style) {
  add_prefixed(frame, block::bar(style), text);
}

void add_answer(Frame& frame, std::string_view text, Phase phase, const Style& style) {
  if (text.empty()) {
    if (phase == Phase::submitted) add_row(frame, paint("none", Color::dim, style), style);
    return;
  }
  const Color color = phase == Phase::cancelled ? Color::strikethrough : Color::dim;
  for (const std::string& line : wrap(text, block::text_width(style)))
    add_row(frame, paint(line, color, style), style);
}

void close_frame(Frame& frame, std::string_view warning, const Style& style) {
  if (warning.empty()) {
    frame.lines.push_back(paint(glyph(Glyph::bar_end, style.unicode), Color::dim, style));
    return;
  }
  // The warning takes the place of the bar end and is cut to a single line of the text width.
  add_prefixed(frame, paint(glyph(Glyph::warning, style.unicode), Color::yellow, style),
               paint(block::cut(warning, block::text_width(style), style), Color::yellow, style));
}

}  // namespace prompt
