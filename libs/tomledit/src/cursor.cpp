/*
 * Turns a byte offset into the 1-based line and column that a ParseError reports, and names the
 * character under the cursor for fault messages.
 */
#include "cursor.hpp"

#include <cstdio>

#include <tomledit/error.hpp>

namespace tomledit {

ParseError::ParseError(std::size_t line, std::size_t column, const std::string& fault)
    : Error("line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + fault),
      line_(line),
      column_(column),
      fault_(fault) {}

namespace detail {

void Cursor::fail_at(std::size_t offset, const std::string& fault) const {
  // An offset past the end is clamped, so a fault at end of file points just after the last
  // character.
  if (offset > text_.size()) offset = text_.size();
  std::size_t line = 1;
  std::size_t column = 1;
  for (std::size_t i = 0; i < offset; ++i) {
    auto byte = static_cast<unsigned char>(text_[i]);
    if (byte == '\n') {
      ++line;
      column = 1;
    } else if ((byte & 0xC0) != 0x80) {
      // Continuation bytes (10xxxxxx) add no column, so each UTF-8 character counts once.
      ++column;
    }
  }
  throw ParseError(line, column, fault);
}

std::string Cursor::describe_here() const {
  if (at_end()) return "end of file";
  auto byte = static_cast<unsigned char>(peek());
  if (byte > 0x20 && byte < 0x7F) return std::string("`") + static_cast<char>(byte) + "`";
  if (byte == ' ') return "space";
  if (byte == '\t') return "tab";
  if (byte == '\n') return "end of line";
  unsigned code = byte;
  // Lead bytes are decoded, for example bytes C3 A9 give 0xC3 & 0x1F = 3, then (3 << 6) | 0x29 =
  // 0xE9, printed U+00E9; a stray continuation byte or control byte prints as its own value.
  if (byte >= 0xC0) {
    int extra = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : 1;
    code = byte & (0x3F >> extra);
    for (int i = 1; i <= extra; ++i)
      code = (code << 6) | (static_cast<unsigned char>(peek(i)) & 0x3F);
  }
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "U+%04X", code);
  return buffer;
}

}  // namespace detail
}  // namespace tomledit
