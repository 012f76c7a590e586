/*
 * Formats and writes one status message. The kind selects a glyph and a color, and the text is
 * wrapped behind a bar line with that painted glyph in front. The five named functions all go
 * through write(), which formats with the current style and hands the block to output::write so
 * any live text is cleared and redrawn around it.
 */
#include <prompt/glyph.hpp>
#include <prompt/log.hpp>

#include "block.hpp"
#include "output.hpp"

namespace prompt::log {
namespace {

struct Look {
  Glyph glyph;
  Color color;
};

Look look(Kind kind) {
  switch (kind) {
    case Kind::remark:
      return {Glyph::remark, Color::dim};
    case Kind::info:
      return {Glyph::info, Color::blue};
    case Kind::success:
      return {Glyph::success, Color::green};
    case Kind::warning:
      return {Glyph::warning, Color::yellow};
    case Kind::error:
      return {Glyph::error, Color::red};
  }
  // Reached only with a value outside the enumerators; it falls back to the info look.
  return {Glyph::info, Color::blue};
}

}  // namespace

std::string format(Kind kind, std::string_view text, const Style& style) {
  Look l = look(kind);
  std::string out;
  out.reserve(text.size() + 32);
  block::append_bar_line(out, style);
  block::append_wrapped(out, text, paint(glyph(l.glyph, style.unicode), l.color, style), style);
  return out;
}

void write(Kind kind, std::string_view text) {
  output::write(format(kind, text, current_style()));
}

void remark(std::string_view text) {
  write(Kind::remark, text);
}
void info(std::string_view text) {
  write(Kind::info, text);
}
void success(std::string_view text) {
  write(Kind::success, text);
}
void warning(std::string_view text) {
  write(Kind::warning, text);
}
void error(std::string_view text) {
  write(Kind::error, text);
}

}  // namespace prompt::log
