#pragma once

// Lines with a left margin: the shape of every log line, frame line and prompt.

#include <string>
#include <string_view>

#include <prompt/style.hpp>

namespace prompt::block {

/// Columns of the margin in front of text ("│  ").
inline constexpr std::size_t margin = 3;

/// Columns left for text behind a margin of `prefix` columns (at least one).
inline std::size_t text_width(const Style& style, std::size_t prefix = margin) {
  return style.width > prefix ? style.width - prefix : 1;
}

/// The bar glyph painted dim.
std::string bar(const Style& style);

/// Appends the text wrapped behind the margin: `first` (a glyph) then two spaces on the first
/// line, the bar on the others; every line ends with a line break.
void append_wrapped(std::string& out, std::string_view text, std::string_view first,
                    const Style& style);

/// The text cut to `width` columns, with the ellipsis glyph where it is cut; painted text keeps
/// its escape sequences, which take no room.
std::string cut(std::string_view text, std::size_t width, const Style& style);

/// Appends the bar alone on a line.
void append_bar_line(std::string& out, const Style& style);

}  // namespace prompt::block
