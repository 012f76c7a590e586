/*
 * Holds lexical helpers shared by the readers: a UTF-8 check over the whole text, run before
 * parsing, and the skipping of line breaks, comments and the rest of a statement's line.
 * finish_line chains skip_ws, skip_comment and skip_newline. It leaves the cursor at the start of
 * the next line or at the end of the text, and it fails on anything else left on the line.
 */
#include "lexical.hpp"

#include <string>

namespace tomledit::detail {

namespace {

// Length of the well-formed UTF-8 sequence at `at`, or 0.
std::size_t sequence_length(std::string_view text, std::size_t at) {
  // Bytes past the end read as 0, which is never a continuation byte, so a sequence cut off by the
  // end of the text gets length 0.
  auto byte = [&](std::size_t i) {
    return at + i < text.size() ? static_cast<unsigned char>(text[at + i]) : 0u;
  };
  auto continuation = [&](std::size_t i) { return (byte(i) & 0xC0) == 0x80; };
  unsigned lead = byte(0);
  if (lead < 0x80) return 1;
  // Leads 0xC0 and 0xC1 are left out because they could only encode two-byte overlong forms.
  if (lead >= 0xC2 && lead <= 0xDF) return continuation(1) ? 2 : 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    unsigned second = byte(1);
    // For example, E0 9F BF would encode U+07FF, which already fits in two bytes.
    if (lead == 0xE0 && second < 0xA0) return 0;   // overlong
    if (lead == 0xED && second >= 0xA0) return 0;  // surrogate
    return continuation(1) && continuation(2) ? 3 : 0;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    unsigned second = byte(1);
    if (lead == 0xF0 && second < 0x90) return 0;   // overlong
    if (lead == 0xF4 && second >= 0x90) return 0;  // above U+10FFFF
    return continuation(1) && continuation(2) && continuation(3) ? 4 : 0;
  }
  return 0;
}

}  // namespace

void check_utf8(const Cursor& cursor) {
  std::string_view text = cursor.text();
  std::size_t at = 0;
  while (at < text.size()) {
    if (static_cast<unsigned char>(text[at]) < 0x80) {
      ++at;
      continue;
    }
    std::size_t length = sequence_length(text, at);
    if (length == 0) cursor.fail_at(at, "invalid UTF-8");
    at += length;
  }
}

void skip_newline(Cursor& cursor) {
  if (cursor.peek() == '\r') {
    if (cursor.peek(1) != '\n') cursor.fail("carriage return not followed by a line feed");
    cursor.advance();
  }
  cursor.advance();
}

void skip_comment(Cursor& cursor) {
  cursor.advance();  // '#'
  while (!cursor.at_end() && cursor.peek() != '\n') {
    // CR LF ends the comment. A lone CR falls through to is_control and fails.
    if (cursor.peek() == '\r' && cursor.peek(1) == '\n') return;
    if (is_control(cursor.peek()))
      cursor.fail("control character " + cursor.describe_here() + " in comment");
    cursor.advance();
  }
}

void finish_line(Cursor& cursor, std::string_view after) {
  skip_ws(cursor);
  if (cursor.peek() == '#') skip_comment(cursor);
  // A last line with no line break is accepted.
  if (cursor.at_end()) return;
  if (!at_newline(cursor)) {
    // A CR not followed by LF goes to skip_newline so that it fails with the lone-CR message
    // rather than the generic one.
    if (cursor.peek() == '\r') skip_newline(cursor);
    cursor.fail("expected the end of the line after " + std::string(after) + ", found " +
                cursor.describe_here());
  }
  skip_newline(cursor);
}

}  // namespace tomledit::detail
