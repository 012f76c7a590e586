#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "cursor.hpp"
#include "keys.hpp"

namespace tomledit::detail {

/// What a key/value line defines: an inline table (a table closed to later additions) or any
/// other value.
enum class ValueKind { plain, inline_table };

/// The key structure of a document, kept only to reject what TOML forbids: duplicate keys,
/// tables defined twice, additions to inline tables, arrays or values. Names are views that must
/// outlive the tree.
class KeyTree {
 public:
  using NodeId = std::uint32_t;
  /// The root table.
  static constexpr NodeId root = 0;

  KeyTree();

  /// Returns the table a `[path]` header opens; fails when the path crosses a value or names a
  /// table defined before.
  NodeId open_table(const Cursor& cursor, std::span<const KeySegment> path);
  /// Returns the new element a `[[path]]` header appends; fails when the path names anything
  /// other than an array of tables.
  NodeId open_array_table(const Cursor& cursor, std::span<const KeySegment> path);
  /// Defines `path` as a value of `kind` inside `table` and returns its node; fails on a
  /// duplicate key or a dotted key through a value or a table with its own header.
  NodeId define(const Cursor& cursor, NodeId table, std::span<const KeySegment> path,
                ValueKind kind);
  /// Returns a new inline table at nesting `level` that no key reaches (an element of an array).
  NodeId detached_inline_table(std::size_t level);
  /// Returns the nesting level of what the node holds when that is a table or array (the root
  /// table is level 1, its keys' values level 2).
  std::size_t level(NodeId node) const { return nodes_[node].level; }

 private:
  enum class Kind : std::uint8_t { value, inline_table, table, array_of_tables };
  enum class Origin : std::uint8_t { implicit, header, dotted };
  struct Node {
    Kind kind;
    Origin origin;
    NodeId last_element;
    std::uint32_t level = 1;
  };
  struct ChildKey {
    NodeId parent;
    std::string_view name;
    bool operator==(const ChildKey&) const = default;
  };
  struct ChildHash {
    std::size_t operator()(const ChildKey& key) const;
  };

  NodeId find(NodeId parent, std::string_view name) const;
  NodeId add(const Cursor& cursor, const KeySegment& key, NodeId parent, Node node);
  NodeId add_element(const Cursor& cursor, const KeySegment& key, NodeId array);
  NodeId walk_header_path(const Cursor& cursor, std::span<const KeySegment> path);
  [[noreturn]] void fail(const Cursor& cursor, std::span<const KeySegment> path, std::size_t upto,
                         const std::string& what, std::string_view noun = {}) const;

  std::vector<Node> nodes_;
  std::unordered_map<ChildKey, NodeId, ChildHash> children_;
};

}  // namespace tomledit::detail
