/*
 * Reads dotted keys segment by segment and spells names back as TOML key text. Bare keys, literal
 * keys and basic strings without escapes come back as views into the text. Basic strings with
 * escapes come back as views into decoded copies kept by the reader.
 */
#include "keys.hpp"

#include <cstdio>

#include "lexical.hpp"
#include "strings.hpp"

namespace tomledit::detail {

std::string_view KeyReader::read_segment(Cursor& cursor) {
  char first = cursor.peek();
  if (first == '"' || first == '\'') {
    Cursor start = cursor;
    std::string_view content = scan_string(cursor, Multiline::forbidden);
    // A literal string never decodes, and a basic string without a backslash decodes to its own
    // raw text, so both return the view between the quotes.
    if (first == '\'' || content.find('\\') == std::string_view::npos) return content;
    // Adding to a deque keeps earlier elements in place, so names returned for earlier keys stay
    // valid. The string is scanned a second time from the saved start, this time with a buffer.
    std::string& decoded = decoded_.emplace_back();
    scan_string(start, Multiline::forbidden, &decoded);
    return decoded;
  }
  std::size_t begin = cursor.pos();
  while (is_bare_key_char(cursor.peek()))
    cursor.advance();
  if (cursor.pos() == begin) cursor.fail("expected a key, found " + cursor.describe_here());
  return cursor.since(begin);
}

std::size_t KeyReader::read(Cursor& cursor, std::vector<KeySegment>& path) {
  path.clear();
  std::size_t first_end = 0;
  for (;;) {
    std::size_t offset = cursor.pos();
    path.push_back({read_segment(cursor), offset});
    skip_ws(cursor);
    // The offset is taken after the white space that follows the first segment: for `a . b = 1` it
    // is the offset of the dot.
    if (path.size() == 1) first_end = cursor.pos();
    if (cursor.peek() != '.') return first_end;
    cursor.advance();
    skip_ws(cursor);
  }
}

std::string plain_key(std::string_view name) {
  // An empty name can never be bare, so it is written as `""`.
  bool bare = !name.empty();
  for (char byte : name)
    bare = bare && is_bare_key_char(byte);
  if (bare) return std::string(name);
  std::string quoted = "\"";
  for (char byte : name) {
    switch (byte) {
      case '"':
        quoted += "\\\"";
        break;
      case '\\':
        quoted += "\\\\";
        break;
      case '\b':
        quoted += "\\b";
        break;
      case '\t':
        quoted += "\\t";
        break;
      case '\n':
        quoted += "\\n";
        break;
      case '\f':
        quoted += "\\f";
        break;
      case '\r':
        quoted += "\\r";
        break;
      default:
        if (is_control(byte)) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned char>(byte));
          quoted += escape;
        } else {
          quoted += byte;
        }
    }
  }
  return quoted + "\"";
}

}  // namespace tomledit::detail
