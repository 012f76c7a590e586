/*
 * Handles Unicode for the JSON5 reader. It decodes and encodes UTF-8 through utf8proc, recognises
 * non-ASCII white space, decides which code points may begin or continue an identifier, and reads
 * hex digits. ASCII is settled by direct comparisons, and other code points go to utf8proc's
 * category table.
 */
#include "unicode.hpp"

#include <utf8proc.h>

namespace json5::detail {

Decoded decode_utf8(std::string_view text, std::size_t offset) {
  utf8proc_int32_t code_point = 0;
  // utf8proc_iterate reads only the bytes left after offset and returns the length of the
  // sequence, or a negative error code.
  const utf8proc_ssize_t length =
      utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + offset),
                       static_cast<utf8proc_ssize_t>(text.size() - offset), &code_point);
  // A zero or negative result becomes the default Decoded, whose length of 0 marks the bytes as
  // invalid.
  if (length <= 0) return {};
  return {static_cast<char32_t>(code_point), static_cast<std::size_t>(length)};
}

void append_utf8(std::string& out, char32_t code_point) {
  utf8proc_uint8_t bytes[4];
  const utf8proc_ssize_t length =
      utf8proc_encode_char(static_cast<utf8proc_int32_t>(code_point), bytes);
  out.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
}

bool is_unicode_space(char32_t code_point) {
  switch (code_point) {
    case 0x00A0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
    case 0xFEFF:
      return true;
    default:
      // The default branch covers the contiguous run of space separators. Anything else, ASCII
      // included, is not reported as a space here.
      return code_point >= 0x2000 && code_point <= 0x200A;
  }
}

namespace {

utf8proc_category_t category(char32_t code_point) {
  return utf8proc_category(static_cast<utf8proc_int32_t>(code_point));
}

bool is_ascii_letter(char32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

bool is_identifier_start(char32_t code_point) {
  // ASCII never reaches the category table, so only letters, '$' and '_' may start an identifier,
  // and digits may not.
  if (code_point < 0x80)
    return is_ascii_letter(code_point) || code_point == '$' || code_point == '_';
  // Every letter category plus letter numbers (Nl) may start an identifier.
  switch (category(code_point)) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
    case UTF8PROC_CATEGORY_NL:
      return true;
    default:
      return false;
  }
}

bool is_identifier_part(char32_t code_point) {
  if (is_identifier_start(code_point)) return true;
  // For ASCII only the digits are added, because letters, '$' and '_' already returned true above.
  if (code_point < 0x80) return code_point >= '0' && code_point <= '9';
  if (code_point == 0x200C || code_point == 0x200D) return true;  // ZWNJ, ZWJ
  // Marks, decimal digits and connector punctuation may continue an identifier but never start
  // one.
  switch (category(code_point)) {
    case UTF8PROC_CATEGORY_MN:
    case UTF8PROC_CATEGORY_MC:
    case UTF8PROC_CATEGORY_ND:
    case UTF8PROC_CATEGORY_PC:
      return true;
    default:
      return false;
  }
}

int hex_value(char c) {
  // For example, 'c' gives 12, and anything outside 0-9, a-f and A-F gives -1.
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace json5::detail
