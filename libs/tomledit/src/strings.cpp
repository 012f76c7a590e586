/*
 * Validates TOML basic and literal strings, single- or multi-line, and can decode single-line
 * basic strings. scan_string chooses the form by looking for three quotes at the cursor.
 * Single-line scanning returns a view of the raw content and appends decoded bytes only when a
 * buffer is passed. Multi-line scanning validates only. read_escape is shared by both basic forms:
 * it turns an escape into a code point, which append_utf8 encodes when decoding.
 */
#include "strings.hpp"

#include <cstdint>

#include "lexical.hpp"

namespace tomledit::detail {

namespace {

// Encodes a code point in one to four bytes, e.g. U+00E9 becomes 0xC3 0xA9 (0xC0|3, 0x80|0x29).
// read_escape never returns a value above 0x10FFFF.
void append_utf8(std::uint32_t code, std::string& out) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

int hex_value(char byte) {
  if (byte >= '0' && byte <= '9') return byte - '0';
  if (byte >= 'a' && byte <= 'f') return byte - 'a' + 10;
  if (byte >= 'A' && byte <= 'F') return byte - 'A' + 10;
  return -1;
}

// Reads the escape sequence at the cursor (on its backslash) and returns its code point.
std::uint32_t read_escape(Cursor& cursor) {
  // The backslash position is saved so that errors about the escape point at its start.
  std::size_t at = cursor.pos();
  cursor.advance();
  char kind = cursor.peek();
  switch (kind) {
    case 'b':
      cursor.advance();
      return '\b';
    case 't':
      cursor.advance();
      return '\t';
    case 'n':
      cursor.advance();
      return '\n';
    case 'f':
      cursor.advance();
      return '\f';
    case 'r':
      cursor.advance();
      return '\r';
    case '"':
      cursor.advance();
      return '"';
    case '\\':
      cursor.advance();
      return '\\';
    case 'u':
    case 'U':
      break;
    default:
      cursor.fail_at(at,
                     "invalid escape sequence: backslash followed by " + cursor.describe_here());
  }
  int digits = kind == 'u' ? 4 : 8;
  cursor.advance();
  std::uint32_t code = 0;
  for (int i = 0; i < digits; ++i) {
    int value = hex_value(cursor.peek());
    if (value < 0) {
      cursor.fail("expected " + std::to_string(digits) + " hexadecimal digits in the \\" + kind +
                  " escape, found " + cursor.describe_here());
    }
    code = code * 16 + static_cast<std::uint32_t>(value);
    cursor.advance();
  }
  if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
    cursor.fail_at(at,
                   "escape " + std::string(cursor.since(at)) + " is not a Unicode scalar value");
  }
  return code;
}

void fail_control(const Cursor& cursor) {
  cursor.fail("control character " + cursor.describe_here() + " in string (escape it)");
}

std::string_view scan_single_line(Cursor& cursor, char quote, std::string* decoded) {
  std::size_t open = cursor.pos();
  cursor.advance();
  std::size_t begin = cursor.pos();
  for (;;) {
    // A line break or the end of the text before the closing quote fails, reported at the opening
    // quote.
    if (cursor.at_end() || cursor.peek() == '\n' || cursor.peek() == '\r') {
      cursor.fail_at(open, "string is not closed before the end of the line");
    }
    char byte = cursor.peek();
    if (byte == quote) {
      // The content excludes both quotes and is raw, with escapes not decoded.
      std::string_view content = cursor.since(begin);
      cursor.advance();
      return content;
    }
    // In a literal string a backslash is an ordinary byte.
    if (quote == '"' && byte == '\\') {
      std::uint32_t code = read_escape(cursor);
      if (decoded) append_utf8(code, *decoded);
      // read_escape has already moved past the whole escape.
      continue;
    }
    if (is_control(byte)) fail_control(cursor);
    if (decoded) *decoded += byte;
    cursor.advance();
  }
}

// Skips a backslash that ends a line together with the white space and line breaks after it;
// returns false (moving nothing) when the backslash starts an ordinary escape.
bool skip_line_ending_backslash(Cursor& cursor) {
  std::size_t ahead = 1;
  while (cursor.peek(ahead) == ' ' || cursor.peek(ahead) == '\t')
    ++ahead;
  if (cursor.peek(ahead) != '\n' && !(cursor.peek(ahead) == '\r' && cursor.peek(ahead + 1) == '\n'))
    return false;
  cursor.advance(ahead);
  // Everything up to the next byte that is not white space is consumed, across any number of line
  // breaks.
  while (cursor.peek() == ' ' || cursor.peek() == '\t' || at_newline(cursor)) {
    if (at_newline(cursor))
      skip_newline(cursor);
    else
      cursor.advance();
  }
  return true;
}

void scan_multi_line(Cursor& cursor, char quote) {
  std::size_t open = cursor.pos();
  cursor.advance(3);
  for (;;) {
    if (cursor.at_end()) cursor.fail_at(open, "multi-line string is not closed");
    char byte = cursor.peek();
    if (byte == quote) {
      std::size_t run = 1;
      // Up to two quotes may be content just before the closing three. So a run of three to five
      // closes the string, and `""""` ends with one quote of content.
      while (cursor.peek(run) == quote)
        ++run;
      if (run >= 3) {
        if (run > 5) cursor.fail("too many quotes at the end of a multi-line string");
        cursor.advance(run);
        return;
      }
      // A run of one or two quotes is content.
      cursor.advance(run);
    } else if (byte == '\n' || byte == '\r') {
      // skip_newline fails on a CR without LF.
      skip_newline(cursor);
    } else if (quote == '"' && byte == '\\') {
      if (!skip_line_ending_backslash(cursor)) read_escape(cursor);
    } else {
      if (is_control(byte)) fail_control(cursor);
      cursor.advance();
    }
  }
}

}  // namespace

std::string_view scan_string(Cursor& cursor, Multiline multiline, std::string* decoded) {
  char quote = cursor.peek();
  // Three quotes open a multi-line string; `""` followed by anything else is an empty single-line
  // string.
  if (cursor.peek(1) == quote && cursor.peek(2) == quote) {
    if (multiline == Multiline::forbidden) cursor.fail("a key cannot be a multi-line string");
    scan_multi_line(cursor, quote);
    // Multi-line strings yield an empty view. Keys never get here, because they fail above.
    return {};
  }
  return scan_single_line(cursor, quote, decoded);
}

}  // namespace tomledit::detail
