#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <jsonc/error.hpp>
#include <jsonc/node.hpp>
#include <nlohmann/json.hpp>

namespace jsonc {

/// Arrays and objects nested deeper than this (the outermost one is level 1) are refused by the
/// reader and by the edits, so that every document this library prints reads back. The same
/// number bounds every reader and writer of the project.
inline constexpr std::size_t max_depth = 128;

/// A lossless JSONC text: JSON with // and /* */ comments and trailing commas. Printing an
/// unedited document gives its text byte for byte.
class Document {
 public:
  /// Returns the tree of `text`; throws ParseError (one message with its position) when the text
  /// is not JSONC or nests deeper than max_depth. A // comment ends at a line break (CR or LF) or
  /// at U+2028 or U+2029, which it then includes.
  static Document parse(std::string_view text);

  /// Returns the root value, or nullptr when the text holds only white space and comments.
  const Node* root() const { return root_ ? &*root_ : nullptr; }

  /// Returns the root object's last property whose decoded name is `name`, or nullptr when there
  /// is none or the root is not an object.
  const Element* find_property(std::string_view name) const;

  /// Sets root property `name` to the JSONC value in `value_text` (white space around it is
  /// dropped): the last property of that name gets the new value and keeps its key and the text
  /// around it; without one, a property is appended after the last one, laid out like it (a first
  /// property goes on a line of its own, indented two spaces past the object's line).
  /// Throws ParseError when `value_text` is not one JSONC value, Error when the root is not an
  /// object or the value would nest the document deeper than max_depth.
  void set_property_text(std::string_view name, std::string_view value_text);

  /// Sets root property `name` as set_property_text does, to `value` written by render_pretty at
  /// the property's indentation and with the document's line ending. Throws Error when the root
  /// is not an object, when `value` holds a number that JSON text cannot hold (NaN, Infinity) or
  /// would nest the document deeper than max_depth; the document is then unchanged.
  void set_property(std::string_view name, const nlohmann::ordered_json& value);

  /// Removes the root object's last property whose decoded name is `name`, with the text that is
  /// its own: from the trivia before its key to its comma, and a comment that follows that comma
  /// on its line. A comment that follows the previous property's comma on that property's line
  /// stays, and so do the object's brackets. Returns whether there was such a property. Throws
  /// Error when the root is not an object.
  bool remove_property(std::string_view name);

  /// Returns the text of the document.
  std::string print() const;

 private:
  Element& place_property(std::string_view name);
  std::string property_indent(const Element& property) const;
  Node& root_object();

  std::string before_;
  std::optional<Node> root_;
  std::string after_;
  std::string newline_ = "\n";
};

}  // namespace jsonc
