/*
 * Writes a toml++ table as TOML text by recursion: append_table puts a table's plain keys first,
 * then descends into each sub-table with a dotted header built from quoted keys, and append_value
 * writes strings, booleans and arrays itself while every other value goes through toml++'s own
 * formatter. A sub-table holding only tables gets no header, so {a = {b = {x = 1}}} yields just
 * "[a.b]" and "x = 1".
 */
#include "support/toml_format.hpp"

#include <sstream>

#include "core/config/toml_text.hpp"

namespace fennowick::test {
namespace {

using core::config::append_toml_key;
using core::config::append_toml_string;

// Arrays are written inline with each item recursed, so a nested array comes out as [[1, 2], "x"].
void append_value(std::string& out, const toml::node& node) {
  if (const auto* text = node.as_string()) {
    append_toml_string(out, text->get());
  } else if (const auto* flag = node.as_boolean()) {
    out += flag->get() ? "true" : "false";
  } else if (const auto* array = node.as_array()) {
    out += '[';
    for (std::size_t i = 0; i < array->size(); ++i) {
      if (i > 0) out += ", ";
      append_value(out, *array->get(i));
    }
    out += ']';
  } else {
    std::ostringstream text;
    text << toml::toml_formatter(node);
    out += std::move(text).str();
  }
}

bool holds_only_tables(const toml::table& table) {
  // An empty table counts as not only tables, so it still gets a header and an empty sub-table
  // survives in the output.
  if (table.empty()) return false;
  for (const auto& [key, node] : table) {
    if (!node.is_table()) return false;
  }
  return true;
}

// `path` is the dotted header of `table`, already quoted; empty for the root.
void append_table(std::string& out, const toml::table& table, const std::string& path) {
  if (!path.empty() && !holds_only_tables(table)) {
    // The blank line separates a header from what came before; the first text of the output gets
    // none.
    if (!out.empty()) out += '\n';
    out += '[';
    out += path;
    out += "]\n";
  }
  for (const auto& [key, node] : table) {
    if (node.is_table()) continue;
    append_toml_key(out, key.str());
    out += " = ";
    append_value(out, node);
    out += '\n';
  }
  for (const auto& [key, node] : table) {
    const toml::table* sub = node.as_table();
    if (sub == nullptr) continue;
    std::string sub_path = path;
    if (!sub_path.empty()) sub_path += '.';
    append_toml_key(sub_path, key.str());
    append_table(out, *sub, sub_path);
  }
}

}  // namespace

std::string format_toml(const toml::table& table) {
  std::string out;
  append_table(out, table, "");
  return out;
}

}  // namespace fennowick::test
