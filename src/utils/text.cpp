/*
 * Walks UTF-8 text one character at a time through char_at, which asks utf8proc for the next code
 * point and treats any byte it rejects as a one-byte character with code -1. Trimming, splitting,
 * counting, truncating and escaping all advance by the returned length, so a malformed byte never
 * stalls a loop. is_valid_utf8 decodes on its own instead, checking overlong forms, surrogates and
 * the upper bound by hand.
 */
#include "utils/text.hpp"

#include <algorithm>
#include <cstdint>

#include <fmt/format.h>
#include <utf8proc.h>

namespace fennowick::utils::text {
namespace {

// One character: its code point (-1 for a byte that is not UTF-8) and its length in bytes.
struct Char {
  std::int32_t code;
  std::size_t length;
};

Char char_at(std::string_view text, std::size_t pos) {
  utf8proc_int32_t code = -1;
  const auto read = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + pos),
                                     static_cast<utf8proc_ssize_t>(text.size() - pos), &code);
  // A result of zero or less is a utf8proc error. Stepping one byte keeps the callers moving: a
  // lone 0xFF yields {-1, 1}, and the next byte is read afresh.
  if (read <= 0) return {-1, 1};
  return {code, static_cast<std::size_t>(read)};
}

bool is_space_char(const Char& c) {
  return c.code >= 0 && is_white_space(static_cast<char32_t>(c.code));
}

// Only decoded code points count here, so a raw 0x85 byte, which is not UTF-8, has code -1 and is
// not C1.
bool is_c1(const Char& c) {
  return c.code >= 0x80 && c.code <= 0x9F;
}

// The format characters that change how the text around them reads without showing
// themselves: direction marks, embeddings, overrides and isolates, zero-width spaces and
// joiners, and the byte-order mark.
bool is_invisible_format(const Char& c) {
  return (c.code >= 0x200B && c.code <= 0x200F) || (c.code >= 0x202A && c.code <= 0x202E) ||
         (c.code >= 0x2066 && c.code <= 0x2069) || c.code == 0xFEFF;
}

bool is_control_byte(unsigned char byte) {
  return byte < 0x20 || byte == 0x7F;
}

// These controls have a customary short escape; the rest fall to two lower-case hex digits, so
// 0x07 becomes \x07.
void append_control(std::string& out, unsigned char byte) {
  switch (byte) {
    case '\0':
      out += "\\0";
      return;
    case '\t':
      out += "\\t";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\r':
      out += "\\r";
      return;
    case 0x1B:
      out += "\\e";
      return;
    default:
      out += fmt::format("\\x{:02x}", byte);
  }
}

}  // namespace

std::string join_non_empty(const std::vector<std::string>& pieces, std::string_view separator) {
  std::vector<std::string_view> kept;
  for (const std::string& piece : pieces) {
    if (!piece.empty()) kept.push_back(piece);
  }
  return join(kept, separator);
}

bool is_valid_utf8(std::string_view bytes) {
  std::size_t i = 0;
  const std::size_t n = bytes.size();
  while (i < n) {
    const auto c = static_cast<std::uint8_t>(bytes[i]);
    std::size_t len = 0;
    std::uint32_t min = 0;
    std::uint32_t cp = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      // Each lead byte sets the sequence length, the smallest code point that length may carry,
      // and the lead's payload bits. C0 80 decodes to 0, which is below 0x80, so it is rejected as
      // overlong.
      len = 2, min = 0x80, cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3, min = 0x800, cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4, min = 0x10000, cp = c & 0x07;
    } else {
      return false;
    }
    if (i + len > n) return false;
    for (std::size_t k = 1; k < len; ++k) {
      const auto cc = static_cast<std::uint8_t>(bytes[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += len;
  }
  return true;
}

std::string ascii_lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::string_view trim(std::string_view text) {
  // begin starts past the end and end at zero, so a text with no non-space character leaves begin
  // >= end and yields an empty view. end tracks the close of the last non-space character seen.
  std::size_t begin = text.size();
  std::size_t end = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    const Char c = char_at(text, pos);
    if (!is_space_char(c)) {
      begin = std::min(begin, pos);
      end = pos + c.length;
    }
    pos += c.length;
  }
  return begin < end ? text.substr(begin, end - begin) : std::string_view();
}

std::vector<std::string_view> split_white_space(std::string_view text) {
  constexpr std::size_t NO_WORD = std::string_view::npos;
  std::vector<std::string_view> words;
  std::size_t word_start = NO_WORD;
  for (std::size_t pos = 0; pos < text.size();) {
    const Char c = char_at(text, pos);
    if (!is_space_char(c)) {
      if (word_start == NO_WORD) word_start = pos;
    } else if (word_start != NO_WORD) {
      words.push_back(text.substr(word_start, pos - word_start));
      word_start = NO_WORD;
    }
    pos += c.length;
  }
  // A word still open when the text ends is pushed here.
  if (word_start != NO_WORD) words.push_back(text.substr(word_start));
  return words;
}

std::size_t char_count(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < text.size(); pos += char_at(text, pos).length)
    ++count;
  return count;
}

std::string_view first_chars(std::string_view text, std::size_t count) {
  std::size_t pos = 0;
  for (; pos < text.size() && count > 0; --count)
    pos += char_at(text, pos).length;
  return text.substr(0, pos);
}

bool has_control(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    const Char c = char_at(text, pos);
    // C1 characters are tested on their decoded code point, while C0 controls and DEL are single
    // ASCII bytes tested on the raw byte.
    if (is_c1(c) || (c.length == 1 && is_control_byte(static_cast<unsigned char>(text[pos]))))
      return true;
    pos += c.length;
  }
  return false;
}

std::string visible(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const Char c = char_at(text, pos);
    const auto byte = static_cast<unsigned char>(text[pos]);
    if (c.code < 0) {
      out += fmt::format("\\x{:02x}", byte);
    } else if (is_c1(c) || is_invisible_format(c)) {
      out += fmt::format("\\u{{{:02x}}}", c.code);
    } else if (c.length == 1 && is_control_byte(byte)) {
      append_control(out, byte);
    } else {
      out.append(text.substr(pos, c.length));
    }
    pos += c.length;
  }
  return out;
}

std::string visible_lines(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (;;) {
    // Splits at each line feed or tab, escapes the run before it, and copies the separator raw.
    // Carriage returns stay escaped, so "a\r\nb" reads a\r, then a real line break, then b.
    const auto end = text.find_first_of("\n\t");
    out += visible(text.substr(0, end));
    if (end == std::string_view::npos) return out;
    out += text[end];
    text.remove_prefix(end + 1);
  }
}

}  // namespace fennowick::utils::text
