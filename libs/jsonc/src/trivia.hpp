#pragma once

#include <cstddef>
#include <string_view>

namespace jsonc::detail {

/// Returns the offset just past the // comment that starts at byte `from` of `text`: at the CR or
/// LF that ends it, past the U+2028 or U+2029 that ends it, or at the end of `text`.
std::size_t line_comment_end(std::string_view text, std::size_t from);

/// Returns the offset of the first line break (CR or LF) of `trivia` that is not inside a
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
