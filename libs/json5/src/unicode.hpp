#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace json5::detail {

/// One decoded UTF-8 sequence; `length` is 0 when the bytes are not valid UTF-8
/// (overlong forms, surrogates and code points above U+10FFFF are invalid).
struct Decoded {
  char32_t code_point = 0;
  std::size_t length = 0;
};

/// Returns the UTF-8 sequence that starts at byte `offset` of `text` (offset < size).
Decoded decode_utf8(std::string_view text, std::size_t offset);

/// Appends `code_point` (a Unicode scalar value) to `out` as UTF-8.
void append_utf8(std::string& out, char32_t code_point);

/// Returns whether a non-ASCII code point is JSON5 white space (U+00A0, U+FEFF, line and
/// paragraph separators, and the space separators of category Zs).
bool is_unicode_space(char32_t code_point);

/// Returns whether a code point may begin a JSON5 identifier: a letter, '$' or '_'.
bool is_identifier_start(char32_t code_point);

/// Returns whether a code point may continue a JSON5 identifier.
bool is_identifier_part(char32_t code_point);

/// Returns the value of a hexadecimal digit, or -1.
int hex_value(char c);

}  // namespace json5::detail
