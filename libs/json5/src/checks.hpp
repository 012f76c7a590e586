#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <json5/parse.hpp>
#include <json5/value.hpp>

namespace json5::detail {

/// How much of a value is checked: everything, or its syntax alone, for a value nothing reads
/// (a number of any size, any \u escape).
enum class Checks { full, syntax_only };

/// `json5::read_string` with `checks`; under syntax_only a lone surrogate escape reads as
/// U+FFFD instead of failing.
std::string read_string(std::string_view text, std::size_t& offset, Grammar grammar, Checks checks);

/// `json5::read_number` with `checks`; under syntax_only a strict JSON number too large for a
/// double reads as infinity instead of failing.
Value::Data read_number(std::string_view text, std::size_t& offset, Grammar grammar, Checks checks);

}  // namespace json5::detail
