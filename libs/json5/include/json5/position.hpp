#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace json5 {

/// A place in a text: 1-based line and 1-based column counted in UTF-8 characters.
/// Lines end at LF, CR LF or a lone CR. Column 0 stands for "before the first character".
struct Position {
  std::size_t line = 1;
  std::size_t column = 0;

  friend bool operator==(const Position&, const Position&) = default;
};

/// Returns " at line L column C" for `where`, the suffix every message of this library ends with.
std::string at_position(Position where);

/// Returns the position of the character that holds byte `offset` of `text`; an offset at or
/// past the end gives the position of the last character (line 1 column 0 for an empty text).
Position position_at(std::string_view text, std::size_t offset);

}  // namespace json5
