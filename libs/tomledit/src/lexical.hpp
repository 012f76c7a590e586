#pragma once

#include <string_view>

#include "cursor.hpp"

namespace tomledit::detail {

/// Returns whether `byte` is a control character TOML forbids in comments and strings (tab is
/// allowed).
inline bool is_control(char byte) {
  auto value = static_cast<unsigned char>(byte);
  return (value < 0x20 && value != '\t') || value == 0x7F;
}

/// Returns whether `byte` may appear in a bare key.
inline bool is_bare_key_char(char byte) {
  return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
         (byte >= '0' && byte <= '9') || byte == '_' || byte == '-';
}

/// Returns whether the cursor stands on a line break (LF or CR LF).
inline bool at_newline(const Cursor& cursor) {
  return cursor.peek() == '\n' || (cursor.peek() == '\r' && cursor.peek(1) == '\n');
}

/// Skips spaces and tabs.
inline void skip_ws(Cursor& cursor) {
  while (cursor.peek() == ' ' || cursor.peek() == '\t')
    cursor.advance();
}

/// Fails at the first byte of `text` that does not belong to well-formed UTF-8.
void check_utf8(const Cursor& cursor);

/// Skips a line break (LF or CR LF); fails on a lone CR.
void skip_newline(Cursor& cursor);

/// Skips a `#` comment up to (not including) its line break; fails on a control character.
void skip_comment(Cursor& cursor);

/// Skips white space and a comment, then the line break or the end of the text; fails on anything
/// else, naming `after` ("a value", "a table header") in the message.
void finish_line(Cursor& cursor, std::string_view after);

}  // namespace tomledit::detail
