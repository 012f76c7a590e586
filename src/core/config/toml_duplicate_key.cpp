/*
 * Turns the TOML reader's "cannot redefine existing" error into a "duplicate field" error naming
 * the key. The reported line and column are mapped to a byte offset. The error description selects
 * a locator: a table header, a dotted key, or a plain key whose reported position is its value.
 * The locator parses the key segment there, decoding quoted keys, and the segment's start is
 * mapped back to line and column. Any step that cannot match yields absent, leaving the reader's
 * own message in place.
 */
#include "core/config/toml_duplicate_key.hpp"

#include <charconv>
#include <string>

#include <fmt/format.h>

#include "core/config/toml_text.hpp"
#include "core/config/toml_values.hpp"

namespace fennowick::core::config {
namespace {

constexpr auto npos = std::string_view::npos;

// A key segment as written: its text and its byte range in the document.
struct Segment {
  std::string key;
  std::size_t begin = 0;
  // One past the segment's last byte, closing quote included.
  std::size_t end = 0;
};

bool is_blank(char c) {
  return c == ' ' || c == '\t';
}

// UTF-8 continuation bytes have the form 10xxxxxx; skipping them makes one column equal one code
// point.
bool is_continuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

std::size_t skip_blanks(std::string_view text, std::size_t pos) {
  while (pos < text.size() && is_blank(text[pos]))
    ++pos;
  return pos;
}

// The reader counts columns in code points from 1.
std::size_t offset_of(std::string_view text, const toml::source_position& where) {
  std::size_t pos = 0;
  // Moves to the start of the wanted line; asking for a line past the end yields npos.
  for (std::size_t line = 1; line < where.line; ++line) {
    pos = text.find('\n', pos);
    if (pos == npos) return npos;
    ++pos;
  }
  for (std::size_t column = 1; column < where.column; ++column) {
    if (pos >= text.size() || text[pos] == '\n') return npos;
    ++pos;
    while (pos < text.size() && is_continuation(text[pos]))
      ++pos;
  }
  return pos;
}

// The inverse of `offset_of`, counting only lead bytes toward the column so that the result
// matches the reader's numbering.
toml::source_position position_of(std::string_view text, std::size_t offset) {
  toml::source_position where{1, 1};
  for (std::size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n') {
      ++where.line;
      where.column = 1;
    } else if (!is_continuation(text[i])) {
      ++where.column;
    }
  }
  return where;
}

// Standard UTF-8: one to four bytes, chosen by the code point's range.
void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Decodes the escape after a backslash at `pos`; returns the position after it.
std::optional<std::size_t> unescape(std::string_view text, std::size_t pos, std::string& out) {
  if (pos >= text.size()) return std::nullopt;
  const char c = text[pos];
  // The two tables are aligned by index: the escape letter at i decodes to the character at i.
  static constexpr std::string_view from = "btnfr\"\\";
  static constexpr std::string_view to = "\b\t\n\f\r\"\\";
  if (const auto i = from.find(c); i != npos) {
    out.push_back(to[i]);
    return pos + 1;
  }
  const std::size_t digits = c == 'u' ? 4 : c == 'U' ? 8 : 0;
  if (digits == 0 || pos + 1 + digits > text.size()) return std::nullopt;
  std::uint32_t cp = 0;
  const char* first = text.data() + pos + 1;
  const auto [ptr, ec] = std::from_chars(first, first + digits, cp, 16);
  // All the digits must be consumed, so a non-hex character inside the run fails.
  if (ec != std::errc() || ptr != first + digits) return std::nullopt;
  append_utf8(out, static_cast<char32_t>(cp));
  return pos + 1 + digits;
}

// The key segment that starts at `pos`: a bare key, a basic or a literal string.
std::optional<Segment> segment_at(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return std::nullopt;
  Segment segment{"", pos, pos};
  // A literal string has no escapes and must close before the line ends.
  if (text[pos] == '\'') {
    const std::size_t close = text.find_first_of("'\n", pos + 1);
    if (close == npos || text[close] != '\'') return std::nullopt;
    segment.key = std::string(text.substr(pos + 1, close - pos - 1));
    segment.end = close + 1;
    return segment;
  }
  // A basic string is decoded as read, so `key` holds the unescaped text while begin and end cover
  // the quoted form.
  if (text[pos] == '"') {
    std::size_t i = pos + 1;
    while (i < text.size() && text[i] != '"' && text[i] != '\n') {
      if (text[i] == '\\') {
        const auto next = unescape(text, i + 1, segment.key);
        if (!next) return std::nullopt;
        i = *next;
      } else {
        segment.key.push_back(text[i++]);
      }
    }
    if (i >= text.size() || text[i] != '"') return std::nullopt;
    segment.end = i + 1;
    return segment;
  }
  std::size_t i = pos;
  while (i < text.size() && is_bare_key_char(text[i]))
    ++i;
  // An empty bare key means the position holds no key at all.
  if (i == pos) return std::nullopt;
  segment.key = std::string(text.substr(pos, i - pos));
  segment.end = i;
  return segment;
}

// The last segment of the table header whose `[` is at `pos`.
std::optional<Segment> header_last_segment(std::string_view text, std::size_t pos) {
  if (pos >= text.size() || text[pos] != '[') return std::nullopt;
  // Steps over one or two brackets so that array-of-tables headers are read like plain ones.
  pos += (pos + 1 < text.size() && text[pos + 1] == '[') ? 2 : 1;
  while (true) {
    // Walks the dotted segments, blanks allowed around the dots, and returns the segment that is
    // followed by the closing bracket.
    auto segment = segment_at(text, skip_blanks(text, pos));
    if (!segment) return std::nullopt;
    pos = skip_blanks(text, segment->end);
    if (pos < text.size() && text[pos] == ']') return segment;
    if (pos >= text.size() || text[pos] != '.') return std::nullopt;
    ++pos;
  }
}

// The opening quote of the quoted key whose closing quote is at `close`.
std::size_t opening_quote(std::string_view text, std::size_t close) {
  const char quote = text[close];
  std::size_t pos = close;
  while (pos > 0) {
    pos = text.rfind(quote, pos - 1);
    // A literal string cannot hold its own quote, so the nearest earlier quote is the opening one.
    if (pos == npos || quote == '\'') return pos;
    // A basic string's quote is escaped after an odd run of backslashes.
    std::size_t slashes = 0;
    // Counts the backslashes just before the quote; an even count means it is a real quote.
    // Example: in "a\"b" the inner quote has one backslash and is skipped.
    while (pos > slashes && text[pos - 1 - slashes] == '\\')
      ++slashes;
    if (slashes % 2 == 0) return pos;
  }
  return npos;
}

// The last key segment before the `=` that precedes the value at `pos`.
std::optional<Segment> key_before_value(std::string_view text, std::size_t pos) {
  // Walks back from the value over blanks, the `=` and more blanks to find where the key ends.
  std::size_t end = pos;
  while (end > 0 && is_blank(text[end - 1]))
    --end;
  if (end == 0 || text[end - 1] != '=') return std::nullopt;
  --end;
  while (end > 0 && is_blank(text[end - 1]))
    --end;
  if (end == 0) return std::nullopt;
  std::size_t start = end;
  if (text[end - 1] == '\'' || text[end - 1] == '"') {
    start = opening_quote(text, end - 1);
    if (start == npos) return std::nullopt;
  } else {
    while (start > 0 && is_bare_key_char(text[start - 1]))
      --start;
  }
  auto segment = segment_at(text, start);
  // Re-reading the key forward must end exactly where the backward scan started, which rejects a
  // wrong guess of the key's start.
  if (!segment || segment->end != end) return std::nullopt;
  return segment;
}

}  // namespace

std::optional<Error> duplicate_key_error(std::string_view text, const toml::parse_error& error) {
  const std::string_view description = error.description();
  // The error kind is recognised only by its description text.
  if (description.find("cannot redefine existing") == npos) return std::nullopt;
  const std::size_t offset = offset_of(text, error.source().begin);
  if (offset == npos) return std::nullopt;
  std::optional<Segment> segment;
  // A header error points at the `[`, a dotted-key error at the key itself, and any other
  // redefinition error at the value after `=`.
  if (description.starts_with("Error while parsing table header")) {
    segment = header_last_segment(text, offset);
  } else if (description.find("as dotted key-value pair") != npos) {
    segment = segment_at(text, offset);
  } else {
    segment = key_before_value(text, offset);
  }
  if (!segment) return std::nullopt;
  return Error(fmt::format("duplicate field `{}`{}", segment->key,
                           at_position(position_of(text, segment->begin))));
}

}  // namespace fennowick::core::config
