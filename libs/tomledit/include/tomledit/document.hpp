#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <tomledit/error.hpp>

namespace tomledit {

/// Deepest nesting of tables and arrays that parse() accepts: the root table is level 1, a
/// top-level key's table or array level 2, and headers, dotted keys, arrays and inline tables
/// each add a level. The same number bounds every reader and writer of the project.
inline constexpr std::size_t max_depth = 128;

/// A lossless TOML document: prints back byte for byte, and edits touch only the entries they
/// name. An entry is everything that belongs to one key of the root table: its key/value lines
/// (dotted keys included) and every table and array-of-tables header below it, with their bodies.
class Document {
 public:
  /// Parses a TOML 1.0 text; throws ParseError with line, column and fault when it is not valid
  /// or nests deeper than max_depth ("nesting deeper than 128 levels").
  static Document parse(std::string_view text);

  Document(const Document& other);
  Document(Document&& other) noexcept;
  Document& operator=(const Document& other);
  Document& operator=(Document&& other) noexcept;
  ~Document();

  /// Returns the decoded names of the root table's keys in document order.
  std::vector<std::string> top_level_keys() const;

  /// Returns whether the root table has the key `key` (decoded name).
  bool contains(std::string_view key) const;

  /// Replaces the entry `key` by a copy of the entry `key` of `other`, written with the key in
  /// plain spelling; key/value lines go where the old ones stood (else to the end of the root
  /// key/values), tables where the first old table stood (else to the end). Comments outside the
  /// entry stay. Throws Error when either document lacks the key.
  void replace(std::string_view key, const Document& other);

  /// Adds a copy of the entry `key` of `other` with the key in plain spelling: key/value lines
  /// after the root key/values, tables at the end. Throws Error when this document has the key
  /// already or `other` lacks it.
  void insert(std::string_view key, const Document& other);

  /// Removes every line of the entry `key`; throws Error when the document lacks the key.
  void remove(std::string_view key);

  /// Returns the text: the parsed text byte for byte, with the edits applied.
  std::string to_string() const;

 private:
  struct Impl;
  explicit Document(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace tomledit
