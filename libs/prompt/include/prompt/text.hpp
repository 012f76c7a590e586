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
/// than `width` columns; a word wider than that is broken between characters. Never empty.
std::vector<std::string> wrap(std::string_view text, std::size_t width);

/// The longest prefix of the text that fits in `width` columns (whole characters only).
std::string_view truncate(std::string_view text, std::size_t width);

}  // namespace prompt
