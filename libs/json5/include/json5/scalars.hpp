#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <json5/parse.hpp>
#include <json5/value.hpp>

namespace json5 {

// Token readers for editors that keep their own syntax tree. Both take the whole text so that
// errors name positions in it.

/// Reads the quoted string whose opening quote is at byte `offset` of `text`, moves `offset`
/// past the closing quote and returns the string decoded; throws ParseError for a bad escape,
/// a raw line break or control character, invalid UTF-8, a lone surrogate or a missing quote.
std::string read_string(std::string_view text, std::size_t& offset, Grammar grammar);

/// Reads the number that starts at byte `offset` (a sign, a digit, or in JSON5 also '.', the I of
/// Infinity or the N of NaN), moves `offset` past it and returns it; throws ParseError when it
/// breaks the grammar.
Value::Data read_number(std::string_view text, std::size_t& offset, Grammar grammar);

}  // namespace json5
