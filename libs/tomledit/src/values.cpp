/*
 * Validates the value after `=`, or inside an array or inline table, and records the keys of
 * inline tables in the KeyTree. parse takes the nesting level the tree holds for the node, and
 * parse_value dispatches on the first byte. Arrays recurse with level + 1. Inline tables define
 * each key in the tree before parsing its value, so duplicates fail where they appear. enter fails
 * once the nesting passes max_depth.
 */
#include "values.hpp"

#include <string>

#include <tomledit/document.hpp>

#include "lexical.hpp"
#include "scalars.hpp"
#include "strings.hpp"

namespace tomledit::detail {

namespace {

// These are the bytes that may follow a scalar. Anything else, as in `1x` or `truex`, fails after
// the scalar.
bool at_value_end(const Cursor& cursor) {
  if (cursor.at_end()) return true;
  switch (cursor.peek()) {
    case ' ':
    case '\t':
    case '\r':
    case '\n':
    case '#':
    case ',':
    case ']':
    case '}':
      return true;
    default:
      return false;
  }
}

}  // namespace

ValueKind ValueParser::kind_here() const {
  // Only `{` counts as an inline table; arrays are plain.
  return cursor_.peek() == '{' ? ValueKind::inline_table : ValueKind::plain;
}

void ValueParser::enter(std::size_t level) {
  if (level > max_depth) {
    cursor_.fail("nesting deeper than " + std::to_string(max_depth) + " levels");
  }
}

void ValueParser::expect_keyword(std::string_view word) {
  if (!cursor_.starts_with(word))
    cursor_.fail("expected a value, found " + cursor_.describe_here());
  cursor_.advance(word.size());
}

void ValueParser::parse(KeyTree::NodeId node) {
  parse_value(node, tree_.level(node));
}

// `level` is the nesting level of the value when it is an array or inline table.
void ValueParser::parse_value(KeyTree::NodeId node, std::size_t level) {
  char first = cursor_.peek();
  // Fails when nothing follows `=` on the line, as in `a =` at the end of a line.
  if (cursor_.at_end() || at_newline(cursor_) || first == '\r') {
    cursor_.fail("expected a value, found " + cursor_.describe_here());
  }
  switch (first) {
    case '"':
    case '\'':
      scan_string(cursor_, Multiline::allowed);
      break;
    case '[':
      // Arrays and inline tables return without the at_value_end check. What follows their closing
      // bracket is checked by the caller (finish_line, or the enclosing array or table loop).
      parse_array(level);
      return;
    case '{':
      parse_inline_table(node);
      return;
    case 't':
      expect_keyword("true");
      break;
    case 'f':
      expect_keyword("false");
      break;
    default:
      if ((first >= '0' && first <= '9') || first == '+' || first == '-' || first == 'i' ||
          first == 'n') {
        scan_number_or_datetime(cursor_);
      } else {
        cursor_.fail("expected a value, found " + cursor_.describe_here());
      }
  }
  if (!at_value_end(cursor_))
    cursor_.fail("unexpected " + cursor_.describe_here() + " after a value");
}

void ValueParser::skip_array_space() {
  for (;;) {
    skip_ws(cursor_);
    if (cursor_.peek() == '#') skip_comment(cursor_);
    // Comments and line breaks may stand between array elements; the loop skips any number of
    // them.
    if (cursor_.peek() != '\n' && cursor_.peek() != '\r') return;
    skip_newline(cursor_);
  }
}

void ValueParser::parse_array(std::size_t level) {
  std::size_t open = cursor_.pos();
  enter(level);
  cursor_.advance();
  for (;;) {
    skip_array_space();
    // This closes both an empty array and one with a trailing comma, such as `[1,]`.
    if (cursor_.peek() == ']') break;
    if (cursor_.at_end()) cursor_.fail_at(open, "array is not closed");
    if (kind_here() == ValueKind::inline_table) {
      // An inline table in an array gets a fresh detached node one level deeper, so its keys are
      // checked apart from sibling elements. The node argument matters to parse_value only for
      // `{`, which the branch above handles, so root is never used in the else branch.
      parse(tree_.detached_inline_table(level + 1));
    } else {
      parse_value(KeyTree::root, level + 1);
    }
    skip_array_space();
    if (cursor_.peek() == ',') {
      cursor_.advance();
      continue;
    }
    if (cursor_.peek() == ']') break;
    if (cursor_.at_end()) cursor_.fail_at(open, "array is not closed");
    cursor_.fail("expected `,` or `]` in an array, found " + cursor_.describe_here());
  }
  cursor_.advance();
}

void ValueParser::parse_inline_table(KeyTree::NodeId node) {
  std::size_t open = cursor_.pos();
  // The node's level comes from the tree: it was set by define for a keyed value, or by
  // detached_inline_table for an array element.
  enter(tree_.level(node));
  cursor_.advance();
  skip_ws(cursor_);
  while (cursor_.peek() != '}') {
    // An inline table must stay on one line.
    if (at_newline(cursor_) || cursor_.peek() == '\r')
      cursor_.fail("line breaks are not allowed in an inline table");
    if (cursor_.at_end()) cursor_.fail_at(open, "inline table is not closed");
    keys_.read(cursor_, path_);
    if (cursor_.peek() != '=')
      cursor_.fail("expected `=` after the key, found " + cursor_.describe_here());
    cursor_.advance();
    skip_ws(cursor_);
    // Dotted keys are defined under this inline table's node, so `{a.b = 1, a.b = 2}` fails as a
    // duplicate.
    parse(tree_.define(cursor_, node, path_, kind_here()));
    skip_ws(cursor_);
    if (cursor_.peek() == ',') {
      cursor_.advance();
      skip_ws(cursor_);
      // Rejects `{a = 1,}`.
      if (cursor_.peek() == '}') cursor_.fail("a trailing comma is not allowed in an inline table");
    } else if (cursor_.peek() != '}') {
      if (cursor_.at_end()) cursor_.fail_at(open, "inline table is not closed");
      if (at_newline(cursor_) || cursor_.peek() == '\r')
        cursor_.fail("line breaks are not allowed in an inline table");
      cursor_.fail("expected `,` or `}` in an inline table, found " + cursor_.describe_here());
    }
  }
  cursor_.advance();
}

}  // namespace tomledit::detail
