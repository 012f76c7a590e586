#pragma once

#include <cstddef>
#include <string_view>

#include <json5/parse_error.hpp>
#include <json5/value.hpp>

namespace json5 {

/// The grammar a text is read with.
enum class Grammar {
  /// JSON5: comments, trailing commas, identifier keys, single quotes, hexadecimal, Infinity, NaN.
  json5,
  /// RFC 8259 JSON: white space (blank, tab, LF, CR) around one value and nothing else.
  strict_json,
};

/// Arrays and objects nested deeper than this (the outermost one is level 1) are rejected, so
/// readers never exhaust the stack. The same number bounds every reader and writer of the project.
inline constexpr std::size_t max_depth = 128;

/// Returns the single value of `text` read with `grammar`; throws ParseError when the text breaks
/// the grammar, holds invalid UTF-8 or a lone surrogate escape, nests deeper than max_depth, or
/// (strict JSON) holds a number too large for a double.
Value parse(std::string_view text, Grammar grammar);

}  // namespace json5
