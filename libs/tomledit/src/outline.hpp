#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace tomledit::detail {

/// What one line (or several, for a multi-line value) of a document is.
enum class LineKind : std::uint8_t {
  trivia,        // blank or comment only
  root_value,    // key/value of the root table, before any header
  table_header,  // [key]
  array_header,  // [[key]]
  table_value,   // key/value below a header
  marker,        // the byte order mark, or an empty place holder where edits insert lines
};

/// Entry index of a line that belongs to no top-level key.
inline constexpr std::uint32_t no_entry = std::numeric_limits<std::uint32_t>::max();

/// A statement with its line break: text [begin, end). For root values and headers, [begin,
/// key_end) spans the indentation, the first key segment and the white space after it.
struct Line {
  std::size_t begin;
  std::size_t end;
  std::size_t key_end;
  std::uint32_t entry;
  LineKind kind;
  bool blank;
};

/// A document cut into lines, each tagged with the top-level key it belongs to.
struct Outline {
  std::vector<Line> lines;
  std::vector<std::string> entries;  // decoded top-level names, in order of first appearance
};

/// Returns the outline of a TOML 1.0 text; throws ParseError when the text is not valid TOML.
Outline read_outline(std::string_view text);

}  // namespace tomledit::detail
