#include "utils/json_skip.hpp"

#include <utility>
#include <vector>

#include <json5/parse.hpp>
#include <json5/parse_error.hpp>
#include <json5/scalars.hpp>

#include "utils/text.hpp"

namespace fennowick::utils::json_skip {
namespace {

// Byte range [begin, end) of one skipped value.
using Range = std::pair<std::size_t, std::size_t>;

// Thrown at the first fault: the scan ends and what was found so far stands.
struct Stop {};

// Whether a value is read or lies inside a skipped one (whose members are not
// recorded again).
enum class Within { read, skipped };

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

bool is_hex(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

class Scanner {
 public:
  Scanner(std::string_view text, const Keep& keep) : text_(text), keep_(keep) {}

  // The skipped values found before the end or the first fault, in order.
  std::vector<Range> run() {
    try {
      skip_space();
      value(0, Within::read);
    } catch (const Stop&) {
    }
    return std::move(skipped_);
  }

 private:
  char peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }

  void expect(char c) {
    if (peek() != c) throw Stop{};
    ++pos_;
  }

  void skip_space() {
    while (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r')
      ++pos_;
  }

  void value(std::size_t depth, Within within) {
    const char c = peek();
    if (c == '{') return object(depth, within);
    if (c == '[') return array(depth, within);
    if (c == '"') return string();
    if (c == '-' || is_digit(c)) return number();
    for (const std::string_view word : {"true", "false", "null"}) {
      if (text_.substr(pos_).starts_with(word)) {
        pos_ += word.size();
        return;
      }
    }
    throw Stop{};
  }

  void enter() {
    if (++nesting_ > json5::max_depth) throw Stop{};
    ++pos_;
    skip_space();
  }

  // Reads the elements of an array or object with `read_one` up to `close`;
  // after a comma another element must follow (no trailing comma).
  template <class ReadOne>
  void elements(char close, ReadOne&& read_one) {
    enter();
    for (bool more = peek() != close; more;) {
      read_one();
      skip_space();
      more = peek() == ',';
      if (more) ++pos_;
      skip_space();
    }
    expect(close);
    --nesting_;
  }

  void object(std::size_t depth, Within within) {
    elements('}', [&] { member(depth, within); });
  }

  void member(std::size_t depth, Within within) {
    if (peek() != '"') throw Stop{};
    std::string key;
    if (within == Within::skipped) {
      string();
    } else {
      key = read_key();
    }
    skip_space();
    expect(':');
    skip_space();
    const std::size_t begin = pos_;
    const bool skip = within == Within::read && !keep_(depth, key);
    value(depth + 1, skip ? Within::skipped : within);
    if (skip) skipped_.emplace_back(begin, pos_);
  }

  // The decoded key of a member that may be read.
  std::string read_key() {
    try {
      return json5::read_string(text_, pos_, json5::Grammar::strict_json);
    } catch (const json5::ParseError&) {
      throw Stop{};
    }
  }

  void array(std::size_t depth, Within within) {
    elements(']', [&] { value(depth + 1, within); });
  }

  // Checks the escapes and characters only; the text is known to be UTF-8.
  void string() {
    ++pos_;
    for (;;) {
      const char c = peek();
      if (pos_ >= text_.size() || static_cast<unsigned char>(c) < 0x20) throw Stop{};
      ++pos_;
      if (c == '"') return;
      if (c != '\\') continue;
      const char escape = peek();
      ++pos_;
      if (escape == 'u') {
        for (int i = 0; i < 4; ++i, ++pos_)
          if (!is_hex(peek())) throw Stop{};
      } else if (std::string_view("\"\\/bfnrt").find(escape) == std::string_view::npos) {
        throw Stop{};
      }
    }
  }

  void digits() {
    if (!is_digit(peek())) throw Stop{};
    while (is_digit(peek()))
      ++pos_;
  }

  // -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)? of any size.
  void number() {
    if (peek() == '-') ++pos_;
    if (peek() == '0') {
      ++pos_;
    } else {
      digits();
    }
    if (peek() == '.') {
      ++pos_;
      digits();
    }
    if (peek() == 'e' || peek() == 'E') {
      ++pos_;
      if (peek() == '+' || peek() == '-') ++pos_;
      digits();
    }
  }

  std::string_view text_;
  const Keep& keep_;
  std::size_t pos_ = 0;
  std::size_t nesting_ = 0;
  std::vector<Range> skipped_;
};

// Appends `value` as 0 and blanks: a blank per character, line breaks kept.
void append_blanked(std::string& out, std::string_view value) {
  out.push_back('0');
  for (const char c : value.substr(1)) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\n' || c == '\r') {
      out.push_back(c);
    } else if ((byte & 0xC0) != 0x80) {  // continuation bytes share their character's blank
      out.push_back(' ');
    }
  }
}

}  // namespace

std::string blank_skipped(std::string_view text, const Keep& keep) {
  if (!text::is_valid_utf8(text)) return std::string(text);
  std::string out;
  out.reserve(text.size());
  std::size_t copied = 0;
  for (const auto& [begin, end] : Scanner(text, keep).run()) {
    out.append(text.substr(copied, begin - copied));
    append_blanked(out, text.substr(begin, end - begin));
    copied = end;
  }
  out.append(text.substr(copied));
  return out;
}

}  // namespace fennowick::utils::json_skip
