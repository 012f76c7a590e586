#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace yamlio::detail {

/// Decodes the UTF-8 code point at `pos` and advances `pos` past it; nullopt (pos unchanged) for
/// an invalid, overlong, surrogate or truncated sequence.
std::optional<char32_t> decode_utf8(std::string_view text, std::size_t& pos);

/// Returns the text without trailing Unicode white space.
std::string_view trim_end_space(std::string_view text);

/// Returns the text without leading and trailing Unicode white space.
std::string_view trim_space(std::string_view text);

}  // namespace yamlio::detail
