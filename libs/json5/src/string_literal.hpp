#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <json5/parse.hpp>

namespace json5::detail {

/// Reads the quoted string whose opening quote is at `offset`, moves `offset` past its closing
/// quote and returns it decoded; throws ParseError for a bad escape, a raw line break or control
/// character, invalid UTF-8, a lone surrogate or a missing closing quote.
std::string read_string(std::string_view text, std::size_t& offset, Grammar grammar);

/// Reads the JSON5 identifier (an unquoted key) at `offset` and moves `offset` past it; throws
/// ParseError when no identifier starts there.
std::string read_identifier(std::string_view text, std::size_t& offset);

}  // namespace json5::detail
