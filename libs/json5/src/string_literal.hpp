#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace json5::detail {

/// Reads the JSON5 identifier (an unquoted key) at `offset` and moves `offset` past it; throws
/// ParseError when no identifier starts there.
std::string read_identifier(std::string_view text, std::size_t& offset);

}  // namespace json5::detail
