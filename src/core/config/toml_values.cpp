/*
 * Shared low-level TOML helpers. They parse text after a nesting check and rewrite parse errors
 * with their position. They read scalars, arrays and tables, throwing "invalid type" errors worded
 * like the JSON reader's. They also list table entries in the order they appear in the text.
 */
#include "core/config/toml_values.hpp"

#include <algorithm>

#include <fmt/format.h>
#include <json5/value.hpp>

#include "core/config/toml_duplicate_key.hpp"
#include "utils/error.hpp"
#include "utils/nesting.hpp"

namespace fennowick::core::config {
namespace {

// The texts of invalid-type errors are those of the JSON reader's; scalars
// are described through it so that both read the same.
std::string describe_scalar(json5::Value::Data data) {
  // The value is built without position data, so only its kind and content shape the text.
  return json5::unexpected(json5::Value{std::move(data), {}, {}});
}

}  // namespace

std::string at_position(const toml::source_position& where) {
  return fmt::format(" at line {} column {}", where.line, where.column);
}

toml::table parse_toml(std::string_view text) {
  // The nesting check runs before the TOML reader sees the text.
  utils::nesting::check_toml(text);
  try {
    return toml::parse(text);
  } catch (const toml::parse_error& e) {
    // A redefined-key error is reported by key name when it can be recovered; otherwise the
    // reader's description is given with its start position.
    if (auto duplicate = duplicate_key_error(text, e)) throw *duplicate;
    throw Error(std::string(e.description()) + at_position(e.source().begin));
  }
}

void fail_at(const toml::node& node, std::string_view message) {
  throw Error(std::string(message) + at_position(node.source().begin));
}

std::string describe_node(const toml::node& node) {
  switch (node.type()) {
    case toml::node_type::string:
      return describe_scalar(node.as_string()->get());
    case toml::node_type::integer:
      return describe_scalar(node.as_integer()->get());
    case toml::node_type::floating_point:
      return describe_scalar(node.as_floating_point()->get());
    case toml::node_type::boolean:
      return describe_scalar(node.as_boolean()->get());
    case toml::node_type::array:
      return "sequence";
    case toml::node_type::table:
      return "map";
    default:
      // Every other node type, the date and time kinds among them, is described as a datetime.
      return "datetime";
  }
}

void fail_invalid_type(const toml::node& node, std::string_view expected) {
  fail_at(node, fmt::format("invalid type: {}, expected {}", describe_node(node), expected));
}

std::vector<std::pair<const toml::key*, const toml::node*>> in_document_order(
    const toml::table& table) {
  std::vector<std::pair<const toml::key*, const toml::node*>> entries;
  entries.reserve(table.size());
  for (const auto& [key, node] : table)
    entries.emplace_back(&key, &node);
  // toml::table keeps its keys sorted by name, so sorting by source position restores document
  // order. Stability keeps name order among keys with equal positions.
  std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
    return a.first->source().begin < b.first->source().begin;
  });
  return entries;
}

const toml::table& expect_table(const toml::node& node, std::string_view expected) {
  const toml::table* table = node.as_table();
  // fail_invalid_type throws, so a null table is never dereferenced.
  if (table == nullptr) fail_invalid_type(node, expected);
  return *table;
}

std::string read_string(const toml::node& node) {
  const auto* value = node.as_string();
  if (value == nullptr) fail_invalid_type(node, "a string");
  return value->get();
}

bool read_bool(const toml::node& node) {
  const auto* value = node.as_boolean();
  if (value == nullptr) fail_invalid_type(node, "a boolean");
  return value->get();
}

StringSet read_string_set(const toml::node& node) {
  const toml::array* array = node.as_array();
  // Each element must itself be a string, and the first element that is not fails the whole read.
  if (array == nullptr) fail_invalid_type(node, "a sequence");
  StringSet set;
  for (const toml::node& element : *array)
    set.insert(read_string(element));
  return set;
}

StringMap read_string_map(const toml::node& node) {
  StringMap map;
  for (const auto& [key, value] : in_document_order(expect_table(node))) {
    // Every value must be a string; keys keep their document order of reading.
    map.emplace(key->str(), read_string(*value));
  }
  return map;
}

}  // namespace fennowick::core::config
