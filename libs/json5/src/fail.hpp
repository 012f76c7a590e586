#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace json5::detail {

/// Throws ParseError for `fault` at byte `offset` of `text`.
[[noreturn]] void fail(std::string_view text, std::size_t offset, std::string fault);

/// Throws ParseError "expected <what>", or "unexpected end of input, expected <what>" when
/// `offset` is at the end of `text`.
[[noreturn]] void fail_expected(std::string_view text, std::size_t offset, std::string_view what);

}  // namespace json5::detail
