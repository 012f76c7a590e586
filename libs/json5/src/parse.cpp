/*
 * Parses a whole JSON or JSON5 text into a Value tree by recursive descent. read_document reads
 * one value between optional space and rejects anything after it. read_data dispatches on the
 * first character to the literal, string, number, array or object readers, which all advance the
 * shared pos_. Positions come from one LineTracker, asked for offsets in increasing order. A keep
 * callback in the options can refuse object members; their values are then read for syntax only
 * and stored as null.
 */
#include "json5/parse.hpp"

#include <iterator>

#include <json5/scalars.hpp>

#include "checks.hpp"
#include "fail.hpp"
#include "line_tracker.hpp"
#include "string_literal.hpp"
#include "unicode.hpp"

namespace json5 {
namespace {

using detail::fail;
using detail::fail_expected;

class Parser {
 public:
  Parser(std::string_view text, Grammar grammar, const ParseOptions& options)
      : text_(text),
        grammar_(grammar),
        json5_(grammar == Grammar::json5),
        options_(options),
        lines_(text) {}

  Value read_document() {
    skip_space();
    Value value = read_value();
    skip_space();
    if (pos_ < text_.size()) fail(text_, pos_, "trailing characters");
    return value;
  }

 private:
  char peek(std::size_t ahead = 0) const {
    return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0';
  }
  bool at_end() const { return pos_ >= text_.size(); }

  void skip_space() {
    while (!at_end()) {
      const char c = text_[pos_];
      // Strict JSON allows only these four. JSON5 also skips \v, \f, comments and Unicode space,
      // while a byte that is not valid UTF-8 stops the skip and is left in place.
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
        ++pos_;
      } else if (!json5_) {
        return;
      } else if (c == '\v' || c == '\f') {
        ++pos_;
      } else if (c == '/' && (peek(1) == '/' || peek(1) == '*')) {
        skip_comment();
      } else if (static_cast<unsigned char>(c) >= 0x80) {
        const detail::Decoded decoded = detail::decode_utf8(text_, pos_);
        if (decoded.length == 0 || !detail::is_unicode_space(decoded.code_point)) return;
        pos_ += decoded.length;
      } else {
        return;
      }
    }
  }

  // Skips the comment at pos_, which begins with "//" or "/*".
  void skip_comment() {
    const std::size_t start = pos_;
    if (peek(1) == '/') {
      // The terminator is not consumed; a comment without one runs to the end of the text.
      pos_ = line_end(pos_ + 2);
    } else {
      const std::size_t stop = text_.find("*/", pos_ + 2);
      if (stop == std::string_view::npos) fail(text_, start, "unterminated comment");
      pos_ = stop + 2;
    }
  }

  // The offset of the first line terminator (LF, CR, U+2028, U+2029) at or after `from`.
  std::size_t line_end(std::size_t from) const {
    // A hit on \xE2 counts only when it begins the encoding of U+2028 or U+2029; otherwise the
    // search continues past it.
    for (std::size_t i = from; (i = text_.find_first_of("\n\r\xE2", i)) != text_.npos; ++i) {
      if (text_[i] != '\xE2') return i;
      const std::string_view rest = text_.substr(i, 3);
      if (rest == "\u2028" || rest == "\u2029") return i;
    }
    return text_.size();
  }

  Value read_value() {
    Value value;
    value.begin = lines_.at(pos_);
    value.data = read_data();
    // pos_ - 1 is the last byte consumed, because every successful read_data takes at least one
    // character.
    value.end = lines_.at(pos_ - 1);
    return value;
  }

  Value::Data read_data() {
    const char c = peek();
    switch (c) {
      case '{':
        return read_object();
      case '[':
        return read_array();
      case '"':
        return detail::read_string(text_, pos_, grammar_, checks());
      case 't':
        return read_literal("true", true);
      case 'f':
        return read_literal("false", false);
      case 'n':
        return read_literal("null", nullptr);
      case '\'':
        if (json5_) return detail::read_string(text_, pos_, grammar_, checks());
        break;
      case '-':
        return detail::read_number(text_, pos_, grammar_, checks());
      case '+':
      case '.':
      case 'I':
      case 'N':
        if (json5_) return detail::read_number(text_, pos_, grammar_, checks());
        break;
      default:
        if (c >= '0' && c <= '9') return detail::read_number(text_, pos_, grammar_, checks());
    }
    fail_expected(text_, pos_, "a value");
  }

  Value::Data read_literal(std::string_view word, Value::Data data) {
    if (text_.substr(pos_, word.size()) != word) fail_expected(text_, pos_, "a value");
    pos_ += word.size();
    return data;
  }

  void enter() {
    // Checked before the bracket is consumed, so the error points at the bracket that goes too
    // deep.
    if (++depth_ > max_depth) {
      fail(text_, pos_, "nesting deeper than " + std::to_string(max_depth) + " levels");
    }
    ++pos_;
  }

  // After an element: true when another one follows, false at the closing bracket.
  bool next_element(char close, std::string_view expected) {
    skip_space();
    if (peek() == close) return false;
    if (peek() != ',') fail_expected(text_, pos_, expected);
    ++pos_;
    skip_space();
    // A closing bracket right after a comma is a trailing comma, as in "[1,]". JSON5 accepts it,
    // and strict JSON reports it at the bracket.
    if (peek() != close) return true;
    if (!json5_) fail(text_, pos_, "trailing comma");
    return false;
  }

  // Reads the elements of an array or object up to its closing bracket. They gather on a stack
  // shared by all levels and move into a vector of their exact size, sparing the reallocations
  // and slack of a growing vector.
  template <typename List>
  List read_elements(char close, std::string_view expected, List& stack,
                     typename List::value_type (Parser::*read_one)()) {
    enter();
    // Nested arrays and objects push above first and erase their own entries before returning, so
    // the tail from first holds exactly this level's elements. For "[]" the loop never runs and
    // the list is empty.
    const std::size_t first = stack.size();
    skip_space();
    if (peek() != close) {
      do {
        stack.push_back((this->*read_one)());
      } while (next_element(close, expected));
    }
    // next_element returns false only with the closing bracket at pos_, so this consumes it.
    ++pos_;
    --depth_;
    const auto begin = stack.begin() + static_cast<std::ptrdiff_t>(first);
    List list(std::make_move_iterator(begin), std::make_move_iterator(stack.end()));
    stack.erase(begin, stack.end());
    return list;
  }

  Value::Array read_array() {
    return read_elements(']', "',' or ']'", value_stack_, &Parser::read_value);
  }

  Value::Object read_object() {
    return read_elements('}', "',' or '}'", member_stack_, &Parser::read_member);
  }

  Member read_member() {
    Member member;
    member.key_begin = lines_.at(pos_);
    member.key = read_key();
    member.key_end = lines_.at(pos_ - 1);
    skip_space();
    if (peek() != ':') fail_expected(text_, pos_, "':'");
    ++pos_;
    skip_space();
    // keep is asked only outside refused values. It gets the object's depth (0 for the outermost
    // object, since enter() already counted it) and the decoded key.
    const bool refused = skipping_ == 0 && options_.keep && !options_.keep(depth_ - 1, member.key);
    if (!refused) {
      member.value = read_value();
      return member;
    }
    // A refused value is still read whole under syntax-only checks, so the text stays validated
    // and positions stay right; only its data is dropped to null.
    ++skipping_;
    member.value = read_value();
    --skipping_;
    member.value.data = nullptr;
    return member;
  }

  detail::Checks checks() const {
    return skipping_ > 0 ? detail::Checks::syntax_only : detail::Checks::full;
  }

  std::string read_key() {
    const char c = peek();
    if (c == '"' || (json5_ && c == '\''))
      return detail::read_string(text_, pos_, grammar_, checks());
    if (!json5_) fail_expected(text_, pos_, "a property name");
    return detail::read_identifier(text_, pos_);
  }

  std::string_view text_;
  Grammar grammar_;
  bool json5_;
  // The Parser must not outlive the options. That holds in parse(), since the temporary
  // ParseOptions lives until read_document returns.
  const ParseOptions& options_;
  // How many refused members' values the reading is inside.
  std::size_t skipping_ = 0;
  std::size_t pos_ = 0;
  std::size_t depth_ = 0;
  detail::LineTracker lines_;
  Value::Array value_stack_;
  Value::Object member_stack_;
};

}  // namespace

Value parse(std::string_view text, Grammar grammar) {
  return Parser(text, grammar, ParseOptions{}).read_document();
}

Value parse(std::string_view text, Grammar grammar, const ParseOptions& options) {
  return Parser(text, grammar, options).read_document();
}

}  // namespace json5
