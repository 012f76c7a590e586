#pragma once

#include <cstddef>
#include <string_view>

#include <json5/parse.hpp>
#include <json5/value.hpp>

namespace json5::detail {

/// Reads the number that starts at `offset` (a sign, digit, '.', or the I of Infinity and N of
/// NaN) and moves `offset` past it; throws ParseError when it breaks the grammar.
Value::Data read_number(std::string_view text, std::size_t& offset, Grammar grammar);

}  // namespace json5::detail
