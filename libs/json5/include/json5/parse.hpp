#pragma once

#include <cstddef>
#include <functional>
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

/// Which members of objects a reading keeps.
struct ParseOptions {
  /// Whether the member `key` of an object `depth` containers below the top (0: a member of
  /// the document itself) is read; unset, every member is. The value of a member refused is
  /// checked for syntax only (a number of any size and any \u escape are fine, as nothing
  /// reads them) and reads as null; members inside it are not asked about.
  std::function<bool(std::size_t depth, std::string_view key)> keep;
};

/// `parse` with `options`; fails as `parse` does, apart from what a refused member's value is
/// spared.
Value parse(std::string_view text, Grammar grammar, const ParseOptions& options);

}  // namespace json5
