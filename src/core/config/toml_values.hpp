// Reading the program's records from TOML: the parse, value checks that
// name what was found and what was expected, and positions in the text.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <toml++/toml.h>

#include "core/config/documents.hpp"

namespace fennowick::core::config {

/// The root table of `text`. Throws an `Error` holding the reader's message
/// followed by " at line {l} column {c}"; a key defined twice in one table
/// fails with "duplicate field `{key}`" at that key; a text nesting deeper than
/// `utils::nesting::max_depth` fails with "nesting deeper than 128 levels" and its position.
toml::table parse_toml(std::string_view text);

/// " at line {l} column {c}" for `where`.
std::string at_position(const toml::source_position& where);

/// Throws `message` followed by the position where `node` begins.
[[noreturn]] void fail_at(const toml::node& node, std::string_view message);

/// Throws "invalid type: {found}, expected {expected}" at `node`.
[[noreturn]] void fail_invalid_type(const toml::node& node, std::string_view expected);

/// What `node` holds in the words of an invalid-type error, for example
/// `string "x"`, integer `1`, sequence, map.
std::string describe_node(const toml::node& node);

/// The entries of `table` in the order they were written.
std::vector<std::pair<const toml::key*, const toml::node*>> in_document_order(
    const toml::table& table);

/// `node` as a table; otherwise the invalid-type error expecting `expected`.
const toml::table& expect_table(const toml::node& node, std::string_view expected = "a map");

/// `node` as a string; otherwise the invalid-type error.
std::string read_string(const toml::node& node);

/// `node` as a boolean; otherwise the invalid-type error.
bool read_bool(const toml::node& node);

/// An array of strings as a set; any other value fails with the invalid-type error.
StringSet read_string_set(const toml::node& node);

/// A table of strings; any other value fails with the invalid-type error.
StringMap read_string_map(const toml::node& node);

}  // namespace fennowick::core::config
