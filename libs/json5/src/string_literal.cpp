/*
 * Decodes quoted strings and JSON5 unquoted keys from a text. StringReader walks pos_ forward from
 * an offset. It copies runs of plain ASCII at once and stops at quotes, escapes, control bytes and
 * non-ASCII bytes. Escapes are decoded through append_utf8, and raw non-ASCII is validated and
 * copied. The wrappers copy pos_ back to the caller's offset only after a successful read.
 */
#include "string_literal.hpp"

#include <json5/scalars.hpp>

#include "checks.hpp"
#include "fail.hpp"
#include "unicode.hpp"

namespace json5 {
namespace {

using namespace detail;

class StringReader {
 public:
  StringReader(std::string_view text, std::size_t offset, Grammar grammar,
               Checks checks = Checks::full)
      : text_(text),
        pos_(offset),
        json5_(grammar == Grammar::json5),
        pairs_checked_(checks == Checks::full) {}

  std::size_t end() const { return pos_; }

  std::string read_quoted() {
    const std::size_t opening = pos_;
    // Either quote character opens the string and only the same one closes it, so '"' is plain
    // inside '...'.
    const char quote = text_[pos_++];
    std::string out;
    for (;;) {
      const std::size_t run = pos_;
      while (pos_ < text_.size() && is_plain(text_[pos_], quote))
        ++pos_;
      out.append(text_, run, pos_ - run);
      // Reported at the opening quote, where the string began.
      if (pos_ == text_.size()) fail(text_, opening, "unterminated string");
      const char c = text_[pos_];
      if (c == quote) break;
      if (c == '\\') {
        read_escape(out);
      } else if (c == '\n' || c == '\r') {
        // Raw line breaks fail in both grammars; JSON5 accepts them only escaped, as
        // continuations.
        fail(text_, pos_, "line break in string");
      } else if (static_cast<unsigned char>(c) < 0x20) {
        // JSON5 keeps other control bytes as they are.
        if (!json5_) fail(text_, pos_, "control character in string");
        out.push_back(text_[pos_++]);
      } else {
        append_utf8_char(out);
      }
    }
    ++pos_;
    return out;
  }

  std::string read_identifier() {
    std::string out;
    // The first character must start an identifier and the rest may continue one. Reading stops at
    // the first character that is neither, leaving it for the caller.
    if (!take_identifier_char(out, is_identifier_start)) {
      fail_expected(text_, pos_, "a property name");
    }
    while (take_identifier_char(out, is_identifier_part)) {
    }
    return out;
  }

 private:
  static bool is_plain(char c, char quote) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x20 && byte < 0x80 && c != quote && c != '\\';
  }

  void append_utf8_char(std::string& out) {
    const Decoded decoded = decode_utf8(text_, pos_);
    if (decoded.length == 0) fail(text_, pos_, "invalid UTF-8");
    out.append(text_, pos_, decoded.length);
    pos_ += decoded.length;
  }

  // Takes one identifier character (possibly a \u escape) that satisfies `allowed`.
  bool take_identifier_char(std::string& out, bool (*allowed)(char32_t)) {
    if (pos_ == text_.size()) return false;
    if (text_[pos_] == '\\') {
      const std::size_t backslash = pos_;
      if (pos_ + 1 >= text_.size() || text_[pos_ + 1] != 'u') {
        fail(text_, backslash, "invalid escape in identifier");
      }
      pos_ += 2;
      const char32_t code_point = read_unicode_escape(backslash);
      if (!allowed(code_point)) fail(text_, backslash, "invalid escape in identifier");
      append_utf8(out, code_point);
      return true;
    }
    const Decoded decoded = decode_utf8(text_, pos_);
    if (decoded.length == 0 || !allowed(decoded.code_point)) return false;
    out.append(text_, pos_, decoded.length);
    pos_ += decoded.length;
    return true;
  }

  void read_escape(std::string& out) {
    const std::size_t backslash = pos_++;
    if (pos_ == text_.size()) fail(text_, backslash, "unterminated string");
    const char c = text_[pos_++];
    switch (c) {
      case '"':
      case '\\':
      case '/':
        out.push_back(c);
        return;
      case 'b':
        out.push_back('\b');
        return;
      case 'f':
        out.push_back('\f');
        return;
      case 'n':
        out.push_back('\n');
        return;
      case 'r':
        out.push_back('\r');
        return;
      case 't':
        out.push_back('\t');
        return;
      case 'u':
        append_utf8(out, read_unicode_escape(backslash));
        return;
      default:
        if (!json5_) fail(text_, backslash, "invalid escape");
        read_json5_escape(c, backslash, out);
    }
  }

  void read_json5_escape(char c, std::size_t backslash, std::string& out) {
    switch (c) {
      case '\'':
        out.push_back(c);
        return;
      case 'v':
        out.push_back('\v');
        return;
      case '0':
        // \0 followed by a digit, as in "\01", is refused; \0 alone gives a NUL byte.
        if (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') {
          fail(text_, backslash, "invalid escape");
        }
        out.push_back('\0');
        return;
      case 'x':
        append_utf8(out, read_hex(2, backslash));
        return;
      case '\r':
        // CR LF counts as one line break.
        if (pos_ < text_.size() && text_[pos_] == '\n') ++pos_;
        return;  // a line continuation adds nothing
      case '\n':
        return;
      default:
        // Digits other than 0 are refused. Any other character, after stepping back to its first
        // byte, is validated as UTF-8 and stands for itself, so "\a" reads as "a".
        if (c >= '1' && c <= '9') fail(text_, backslash, "invalid escape");
        --pos_;
        const Decoded decoded = decode_utf8(text_, pos_);
        if (decoded.length == 0) fail(text_, pos_, "invalid UTF-8");
        // U+2028 and U+2029 continue the line; any other character stands for itself.
        if (decoded.code_point != 0x2028 && decoded.code_point != 0x2029) {
          out.append(text_, pos_, decoded.length);
        }
        pos_ += decoded.length;
    }
  }

  char32_t read_hex(std::size_t digits, std::size_t backslash) {
    char32_t value = 0;
    for (std::size_t i = 0; i < digits; ++i) {
      // A missing or non-hex digit fails at the backslash, as in "\x4" followed by a quote.
      const int digit = pos_ < text_.size() ? hex_value(text_[pos_]) : -1;
      if (digit < 0) fail(text_, backslash, "invalid escape");
      value = value * 16 + static_cast<char32_t>(digit);
      ++pos_;
    }
    return value;
  }

  // Reads the four digits after "\u", and the low half of a surrogate pair.
  char32_t read_unicode_escape(std::size_t backslash) {
    const char32_t unit = read_hex(4, backslash);
    // Nothing reads the text: each escape is only checked for its four digits.
    if (!pairs_checked_ && unit >= 0xD800 && unit <= 0xDFFF) return 0xFFFD;
    // A low half with no high half before it is lone.
    if (unit >= 0xDC00 && unit <= 0xDFFF) fail(text_, backslash, "lone surrogate in \\u escape");
    if (unit < 0xD800 || unit > 0xDBFF) return unit;
    if (text_.substr(pos_, 2) != "\\u") fail(text_, backslash, "lone surrogate in \\u escape");
    const std::size_t low_backslash = pos_;
    pos_ += 2;
    const char32_t low = read_hex(4, low_backslash);
    if (low < 0xDC00 || low > 0xDFFF) fail(text_, backslash, "lone surrogate in \\u escape");
    return 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
  }

  std::string_view text_;
  std::size_t pos_;
  bool json5_;
  bool pairs_checked_;
};

}  // namespace

// The public reader always checks surrogate pairs.
std::string read_string(std::string_view text, std::size_t& offset, Grammar grammar) {
  return detail::read_string(text, offset, grammar, detail::Checks::full);
}

namespace detail {

std::string read_string(std::string_view text, std::size_t& offset, Grammar grammar,
                        Checks checks) {
  StringReader reader(text, offset, grammar, checks);
  std::string out = reader.read_quoted();
  offset = reader.end();
  return out;
}

std::string read_identifier(std::string_view text, std::size_t& offset) {
  StringReader reader(text, offset, Grammar::json5);
  std::string out = reader.read_identifier();
  offset = reader.end();
  return out;
}

}  // namespace detail
}  // namespace json5
