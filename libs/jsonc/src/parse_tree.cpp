#include <json5/parse_error.hpp>
#include <json5/scalars.hpp>
#include <jsonc/document.hpp>
#include <jsonc/error.hpp>

#include "tree.hpp"
#include "trivia.hpp"

namespace jsonc::detail {
namespace {

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  // Trivia before the root is read even when the text is empty, so a comment-only text gives a
  // tree with no root that still keeps its bytes.
  Tree read_tree() {
    Tree tree;
    tree.before = trivia();
    if (!at_end()) {
      tree.root = read_node();
      tree.after = trivia();
    }
    // Reached when anything but trivia follows the root: for "{} []" the '[' at offset 3 is
    // reported at column 4.
    if (!at_end()) fail(pos_, "trailing characters");
    return tree;
  }

 private:
  bool at_end() const { return pos_ >= text_.size(); }
  // Past the end this returns '\0', which matches no bracket, quote, digit, comma or ':', so
  // callers fall through to an "expected" error without a separate end check.
  char peek(std::size_t ahead = 0) const {
    return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0';
  }

  [[noreturn]] void fail(std::size_t offset, std::string fault) const {
    throw ParseError(std::move(fault), json5::position_at(text_, offset));
  }

  [[noreturn]] void fail_expected(std::string_view what) const {
    fail(pos_, (at_end() ? "unexpected end of input, expected " : "expected ") + std::string(what));
  }

  // Consumes whitespace and comments from pos_ and returns exactly the bytes it consumed, possibly
  // none, so they can be stored and printed back unchanged.
  std::string trivia() {
    const std::size_t start = pos_;
    while (!at_end()) {
      const char c = peek();
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
        ++pos_;
      } else if (c == '/' && peek(1) == '/') {
        // Stops at a CR or LF, which the whitespace branch then takes, but moves past a U+2028 or
        // U+2029, which this loop would otherwise stop at.
        pos_ = line_comment_end(text_, pos_ + 2);
      } else if (c == '/' && peek(1) == '*') {
        const std::size_t stop = text_.find("*/", pos_ + 2);
        if (stop == std::string_view::npos) fail(pos_, "unterminated comment");
        pos_ = stop + 2;
      } else {
        break;
      }
    }
    return std::string(text_.substr(start, pos_ - start));
  }

  // Runs a json5 token reader at pos_ with the strict JSON rules, turning its errors into ours.
  template <typename Read>
  auto scan(Read read) {
    try {
      return read(text_, pos_, json5::Grammar::strict_json);
    } catch (const json5::ParseError& e) {
      throw ParseError(e.fault(), e.position());
    }
  }

  // Returns the text of the token that `read` reads.
  template <typename Read>
  std::string token(Read read) {
    const std::size_t start = pos_;
    scan(read);
    // The token is whatever lies between the start and where the reader left pos_.
    return std::string(text_.substr(start, pos_ - start));
  }

  // The first byte picks the kind; any other byte, '\0' at the end included, goes to read_literal,
  // which throws "expected a value" if no literal matches.
  Node read_node() {
    Node node;
    const char c = peek();
    if (c == '{' || c == '[') {
      node.kind = c == '{' ? Kind::object : Kind::array;
      read_elements(node, c == '{' ? '}' : ']');
    } else if (c == '"') {
      node.kind = Kind::string;
      node.token = token(json5::read_string);
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      node.kind = Kind::number;
      node.token = token(json5::read_number);
    } else {
      // The kind is set from the first byte alone; read_literal then checks the whole word, so
      // "tru" fails there.
      node.kind = c == 'n' ? Kind::null : Kind::boolean;
      node.token = read_literal();
    }
    return node;
  }

  std::string read_literal() {
    // Only exact prefixes match: in "tru}" none does.
    for (const std::string_view word : {"true", "false", "null"}) {
      if (text_.substr(pos_, word.size()) == word) {
        pos_ += word.size();
        return std::string(word);
      }
    }
    fail_expected("a value");
  }

  void read_elements(Node& node, char close) {
    // The check comes before the bracket is consumed, so the error points at it: with a limit of
    // 128 the 129th '[' sits at offset 128, column 129, and the parse stops there instead of
    // recursing further.
    if (++depth_ > max_depth) {
      fail(pos_, "nesting deeper than " + std::to_string(max_depth) + " levels");
    }
    ++pos_;
    const bool object = close == '}';
    for (;;) {
      // Trivia met right before the closing bracket, including after a trailing comma, becomes the
      // container's before_close rather than part of an element.
      std::string before = trivia();
      if (peek() == close) {
        node.before_close = std::move(before);
        break;
      }
      // The reference into node.elements stays valid: only the next emplace_back of this loop
      // could move it, and nested read_node calls fill their own nodes.
      Element& element = node.elements.emplace_back();
      element.before = std::move(before);
      if (object) read_key(element);
      element.value = read_node();
      element.after_value = trivia();
      element.comma = peek() == ',';
      // The close test comes after recording the comma, so a last element without a comma ends the
      // loop; anything else must be a comma.
      if (peek() == close) break;
      if (!element.comma) fail_expected(object ? "',' or '}'" : "',' or ']'");
      // Skips the comma; the next pass may then meet the closing bracket, which accepts a trailing
      // comma as in "[1, 2, ]".
      ++pos_;
    }
    ++pos_;
    // Restores the depth so sibling containers are measured from the same level.
    --depth_;
  }

  void read_key(Element& element) {
    // Only double-quoted names are accepted, so "{'a': 1}" fails at column 2.
    if (peek() != '"') fail_expected("a property name");
    const std::size_t start = pos_;
    element.name = scan(json5::read_string);
    element.key = text_.substr(start, pos_ - start);
    element.after_key = trivia();
    if (peek() != ':') fail_expected("':'");
    ++pos_;
    element.before_value = trivia();
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  std::size_t depth_ = 0;
};

}  // namespace

Tree parse_tree(std::string_view text) {
  return Parser(text).read_tree();
}

// Inverse of the parser: brackets, ':' and ',' are written back from the kind and the comma flag,
// and everything else from the stored tokens and trivia.
void print_node(const Node& node, std::string& out) {
  if (node.kind != Kind::array && node.kind != Kind::object) {
    out += node.token;
    return;
  }
  const bool object = node.kind == Kind::object;
  out += object ? '{' : '[';
  for (const Element& element : node.elements) {
    out += element.before;
    if (object) {
      out += element.key;
      out += element.after_key;
      out += ':';
      out += element.before_value;
    }
    print_node(element.value, out);
    out += element.after_value;
    if (element.comma) out += ',';
  }
  out += node.before_close;
  out += object ? '}' : ']';
}

}  // namespace jsonc::detail
