/*
 * Builds the left-margin shapes shared by log lines, frames and prompts. append_wrapped wraps text
 * to the width left after the three-column margin, putting the caller's glyph on the first line
 * and the dim bar on the others. cut passes the charset's ellipsis glyph to screen_rows::fit.
 */
#include "block.hpp"

#include <prompt/glyph.hpp>
#include <prompt/text.hpp>

#include "screen_rows.hpp"

namespace prompt::block {

std::string bar(const Style& style) {
  return paint(glyph(Glyph::bar, style.unicode), Color::dim, style);
}

void append_wrapped(std::string& out, std::string_view text, std::string_view first,
                    const Style& style) {
  const std::string rest = bar(style);
  bool is_first = true;
  for (const std::string& line : wrap(text, text_width(style))) {
    out.append(is_first ? first : std::string_view(rest));
    // An empty wrapped line gets only its glyph or bar, with no trailing spaces.
    if (!line.empty()) out.append("  ").append(line);
    out.push_back('\n');
    is_first = false;
  }
}

std::string cut(std::string_view text, std::size_t width, const Style& style) {
  return screen_rows::fit(text, width, glyph(Glyph::ellipsis, style.unicode));
}

void append_bar_line(std::string& out, const Style& style) {
  out.append(bar(style)).append("\n");
}

}  // namespace prompt::block
