/*
 * Records every key a TOML text defines as a tree of nodes (tables, arrays of tables, inline
 * tables, values) held in one vector and found through a hash map from (parent, name) to node id.
 * Headers go through open_table or open_array_table and key/value lines through define; each walks
 * its path segment by segment, creating implicit or dotted tables, and refuses redefinitions by
 * the kind and origin of the nodes it meets. Every refusal throws through the Cursor at the offset
 * of the offending segment, and tables and arrays of tables are refused when their level exceeds
 * max_depth.
 */
#include "key_tree.hpp"

#include <functional>
#include <limits>
#include <string>

#include <tomledit/document.hpp>

namespace tomledit::detail {

namespace {

// Ids are indexes into nodes_, so the largest NodeId stands for "no such child".
constexpr KeyTree::NodeId missing = std::numeric_limits<KeyTree::NodeId>::max();

// The first `count` segments of `path` as a dotted key in plain spelling, in backticks.
std::string spell(std::span<const KeySegment> path, std::size_t count) {
  // Only the first `count` segments are spelled, so a message names the key up to the segment at
  // fault, joined with dots.
  std::string text = "`";
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) text += '.';
    text += plain_key(path[i].name);
  }
  return text + "`";
}

// Tables and arrays of tables are refused past the limit where their key stands; what a value
// holds is checked where the value is read.
void check_level(const Cursor& cursor, const KeySegment& key, std::size_t level) {
  // A level equal to max_depth is still accepted; only one more is refused.
  if (level > max_depth) {
    cursor.fail_at(key.offset, "nesting deeper than " + std::to_string(max_depth) + " levels");
  }
}

}  // namespace

std::size_t KeyTree::ChildHash::operator()(const ChildKey& key) const {
  // Mixes in the parent so the same name under different tables hashes apart.
  return std::hash<std::string_view>{}(key.name) ^
         (static_cast<std::size_t>(key.parent) * 0x9E3779B97F4A7C15ull);
}

KeyTree::KeyTree() {
  // The root table is the first node pushed.
  nodes_.push_back({Kind::table, Origin::header, 0});
}

KeyTree::NodeId KeyTree::find(NodeId parent, std::string_view name) const {
  auto found = children_.find({parent, name});
  return found == children_.end() ? missing : found->second;
}

KeyTree::NodeId KeyTree::add(const Cursor& cursor, const KeySegment& key, NodeId parent,
                             Node node) {
  // check_level throws before anything is pushed, so a refused segment leaves no node or child
  // entry behind.
  node.level = nodes_[parent].level + 1;
  if (node.kind == Kind::table || node.kind == Kind::array_of_tables) {
    check_level(cursor, key, node.level);
  }
  auto id = static_cast<NodeId>(nodes_.size());
  nodes_.push_back(node);
  children_.emplace(ChildKey{parent, key.name}, id);
  return id;
}

// Elements get no entry in children_; they are reached only through the array's last_element,
// which each new element overwrites, and each sits one level below the array.
KeyTree::NodeId KeyTree::add_element(const Cursor& cursor, const KeySegment& key, NodeId array) {
  const std::uint32_t level = nodes_[array].level + 1;
  check_level(cursor, key, level);
  auto element = static_cast<NodeId>(nodes_.size());
  nodes_.push_back({Kind::table, Origin::header, 0, level});
  nodes_[array].last_element = element;
  return element;
}

// The node gets no entry in children_, so find never returns it; the caller supplies its level.
KeyTree::NodeId KeyTree::detached_inline_table(std::size_t level) {
  auto id = static_cast<NodeId>(nodes_.size());
  nodes_.push_back({Kind::inline_table, Origin::header, 0, static_cast<std::uint32_t>(level)});
  return id;
}

void KeyTree::fail(const Cursor& cursor, std::span<const KeySegment> path, std::size_t upto,
                   const std::string& what, std::string_view noun) const {
  // With a noun the message reads, for example, "table `a.b` is defined twice".
  std::string subject =
      noun.empty() ? spell(path, upto + 1) : std::string(noun) + " " + spell(path, upto + 1);
  cursor.fail_at(path[upto].offset, subject + " " + what);
}

// Walks every segment of a header path but the last one, creating implicit tables; an array of
// tables leads into its last element.
KeyTree::NodeId KeyTree::walk_header_path(const Cursor& cursor, std::span<const KeySegment> path) {
  NodeId table = root;
  for (std::size_t i = 0; i + 1 < path.size(); ++i) {
    NodeId child = find(table, path[i].name);
    if (child == missing) {
      table = add(cursor, path[i], table, {Kind::table, Origin::implicit, 0});
      continue;
    }
    const Node& node = nodes_[child];
    // A table is entered whatever its origin; only inline tables and values stop a header path.
    if (node.kind == Kind::table)
      table = child;
    else if (node.kind == Kind::array_of_tables)
      table = node.last_element;
    else if (node.kind == Kind::inline_table)
      fail(cursor, path, i, "is an inline table and cannot be extended");
    else
      fail(cursor, path, i, "is a value, not a table");
  }
  return table;
}

KeyTree::NodeId KeyTree::open_table(const Cursor& cursor, std::span<const KeySegment> path) {
  NodeId parent = walk_header_path(cursor, path);
  // The path must have at least one segment, since `last` is its size minus one.
  std::size_t last = path.size() - 1;
  NodeId child = find(parent, path[last].name);
  if (child == missing) return add(cursor, path[last], parent, {Kind::table, Origin::header, 0});
  Node& node = nodes_[child];
  // A table first made implicitly, as `a` by [a.b], may be opened once by its own header; marking
  // it header makes a second [a] fail below.
  if (node.kind == Kind::table && node.origin == Origin::implicit) {
    node.origin = Origin::header;
    return child;
  }
  if (node.kind == Kind::table && node.origin == Origin::header)
    fail(cursor, path, last, "is defined twice", "table");
  // The only origin left here is dotted, as for [a] after a.b = 1 in the same parent.
  if (node.kind == Kind::table) fail(cursor, path, last, "was defined with dotted keys already");
  if (node.kind == Kind::array_of_tables)
    fail(cursor, path, last, "is an array of tables, not a table");
  if (node.kind == Kind::inline_table)
    fail(cursor, path, last, "is an inline table and cannot be extended");
  fail(cursor, path, last, "is a value, not a table");
}

// Each header adds a new element to the array, creating the array on first use, and returns that
// element.
KeyTree::NodeId KeyTree::open_array_table(const Cursor& cursor, std::span<const KeySegment> path) {
  NodeId parent = walk_header_path(cursor, path);
  std::size_t last = path.size() - 1;
  NodeId array = find(parent, path[last].name);
  if (array == missing) {
    array = add(cursor, path[last], parent, {Kind::array_of_tables, Origin::header, 0});
  } else if (nodes_[array].kind != Kind::array_of_tables) {
    fail(cursor, path, last, "is not an array of tables");
  }
  return add_element(cursor, path[last], array);
}

KeyTree::NodeId KeyTree::define(const Cursor& cursor, NodeId table,
                                std::span<const KeySegment> path, ValueKind kind) {
  // Every segment but the last must be, or becomes, a table that holds the key.
  for (std::size_t i = 0; i + 1 < path.size(); ++i) {
    NodeId child = find(table, path[i].name);
    if (child == missing) {
      table = add(cursor, path[i], table, {Kind::table, Origin::dotted, 0});
      continue;
    }
    Node& node = nodes_[child];
    // Marking the table dotted makes a later header for it fail with "was defined with dotted keys
    // already".
    if (node.kind == Kind::table && node.origin != Origin::header) {
      node.origin = Origin::dotted;  // a header may no longer define it
      table = child;
    } else if (node.kind == Kind::table)
      fail(cursor, path, i, "has a table header and cannot be extended with dotted keys");
    else if (node.kind == Kind::array_of_tables)
      fail(cursor, path, i, "is an array of tables and cannot be extended with dotted keys");
    else if (node.kind == Kind::inline_table)
      fail(cursor, path, i, "is an inline table and cannot be extended");
    else
      fail(cursor, path, i, "is a value, not a table");
  }
  std::size_t last = path.size() - 1;
  // The last segment must be new under its table, whatever kind of node holds that name already.
  if (find(table, path[last].name) != missing) fail(cursor, path, last, "is defined twice", "key");
  // Inline tables keep their own kind so headers and dotted keys cannot extend them later; add
  // checks the level only for tables and arrays of tables, so neither kind is checked here.
  Kind node_kind = kind == ValueKind::inline_table ? Kind::inline_table : Kind::value;
  return add(cursor, path[last], table, {node_kind, Origin::dotted, 0});
}

}  // namespace tomledit::detail
