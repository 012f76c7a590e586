#pragma once

#include <string>
#include <vector>

namespace jsonc {

/// The kind of a syntax-tree value.
enum class Kind { null, boolean, number, string, array, object };

struct Element;

/// One value of the tree. Every piece of text is kept as written, so printing the tree gives the
/// text back; "trivia" is the white space and comments between two tokens.
struct Node {
  Kind kind = Kind::null;
  /// A scalar's token as written (quotes and escapes included).
  std::string token;
  /// An array's items or an object's properties, in order.
  std::vector<Element> elements;
  /// Trivia after the last element (or its comma) up to the closing bracket.
  std::string before_close;
};

/// One array item or object property with the trivia around it.
struct Element {
  /// Trivia before the key (objects) or the value (arrays).
  std::string before;
  /// The key as written, quotes included (objects only).
  std::string key;
  /// The key decoded (objects only).
  std::string name;
  /// Trivia between the key and ':'.
  std::string after_key;
  /// Trivia between ':' and the value.
  std::string before_value;
  Node value;
  /// Trivia after the value up to its comma, or up to the closing bracket when none follows.
  std::string after_value;
  bool comma = false;
};

}  // namespace jsonc
