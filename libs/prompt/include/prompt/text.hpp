#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace prompt {

/// Terminal columns the UTF-8 text takes (wide characters count two, combining marks none);
/// an invalid byte counts as one column. Escape sequences are not recognised.
std::size_t display_width(std::string_view text);

/// The text split at its line breaks and each line wrapped at spaces so that no line is wider
/// than `width` columns; a word wider than that is broken between characters. A line's leading
/// spaces are repeated on its continuation lines while they take at most half the width.
/// Never empty.
std::vector<std::string> wrap(std::string_view text, std::size_t width);

/// The longest prefix of the text that fits in `width` columns (whole user-perceived
/// characters only).
std::string_view truncate(std::string_view text, std::size_t width);

/// The text when it fits in `width` columns, else its longest prefix that fits with `marker`
/// (such as "…") behind it; just the prefix when even the marker does not fit.
std::string ellipsize(std::string_view text, std::size_t width, std::string_view marker);

/// Byte offset where the user-perceived character (extended grapheme cluster) that starts at
/// byte `at` ends; the text's size at or past its end.
std::size_t next_grapheme(std::string_view text, std::size_t at);

/// Byte offset where the user-perceived character that ends at byte `at` starts; 0 at 0.
std::size_t previous_grapheme(std::string_view text, std::size_t at);

}  // namespace prompt
