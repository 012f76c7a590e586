#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <jsonc/node.hpp>

namespace jsonc::detail {

/// A whole text: the root value (if any) and the trivia around it.
struct Tree {
  std::string before;
  std::optional<Node> root;
  std::string after;
};

/// Returns the tree of `text`; throws ParseError when it is not JSONC.
Tree parse_tree(std::string_view text);

/// Appends the text of `node` to `out`.
void print_node(const Node& node, std::string& out);

}  // namespace jsonc::detail
