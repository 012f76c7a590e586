#pragma once

#include <cstddef>
#include <string_view>

namespace jsonc::detail {

/// Returns the offset of the first line break (CR or LF) of `trivia` that is not inside a block
/// comment, or npos.
std::size_t line_break_outside_comments(std::string_view trivia);

/// Returns whether `text` holds a line break.
bool has_line_break(std::string_view text);

/// Returns the white space that begins the last line of `text`: the indentation of whatever
/// follows `text`.
std::string_view line_indent(std::string_view text);

/// Returns whether `text` is only blanks, tabs and line breaks.
bool is_blank(std::string_view text);

}  // namespace jsonc::detail
