#pragma once

#include <vector>

#include "cursor.hpp"
#include "key_tree.hpp"
#include "keys.hpp"

namespace tomledit::detail {

/// Reads values (scalars, arrays, inline tables) and records the keys of inline tables.
class ValueParser {
 public:
  ValueParser(Cursor& cursor, KeyTree& tree, KeyReader& keys)
      : cursor_(cursor), tree_(tree), keys_(keys) {}

  /// Returns the kind of the value at the cursor, to define its key before reading it.
  ValueKind kind_here() const;
  /// Validates the value that the key `node` holds at the cursor and moves past it; an inline
  /// table fills `node`. Fails on a malformed value or nesting deeper than max_depth.
  void parse(KeyTree::NodeId node);

 private:
  void parse_value(KeyTree::NodeId node, std::size_t level);
  void parse_array(std::size_t level);
  void parse_inline_table(KeyTree::NodeId node);
  void skip_array_space();
  void enter(std::size_t level);
  void expect_keyword(std::string_view word);

  Cursor& cursor_;
  KeyTree& tree_;
  KeyReader& keys_;
  std::vector<KeySegment> path_;
};

}  // namespace tomledit::detail
