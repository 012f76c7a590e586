#include "core/config/toml_text.hpp"

#include <array>
#include <sstream>

#include <fmt/format.h>

namespace fennowick::core::config {
namespace {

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
  if (table.empty()) return false;
  for (const auto& [key, node] : table) {
    if (!node.is_table()) return false;
  }
  return true;
}

// `path` is the dotted header of `table`, already quoted; empty for the root.
void append_table(std::string& out, const toml::table& table, const std::string& path) {
  if (!path.empty() && !holds_only_tables(table)) {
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

bool is_bare_key_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-';
}

bool is_bare_key(std::string_view key) {
  if (key.empty()) return false;
  for (const char c : key) {
    if (!is_bare_key_char(c)) return false;
  }
  return true;
}

void append_toml_key(std::string& out, std::string_view key) {
  if (is_bare_key(key)) {
    out += key;
  } else {
    append_toml_string(out, key);
  }
}

namespace {

// Which bytes a basic string holds as they are, by value.
constexpr std::array<bool, 256> PLAIN = [] {
  std::array<bool, 256> plain{};
  for (std::size_t byte = 0x20; byte < plain.size(); ++byte)
    plain[byte] = byte != 0x7F && byte != '"' && byte != '\\';
  return plain;
}();

bool is_plain(char c) {
  return PLAIN[static_cast<unsigned char>(c)];
}

// The short escape of `c` in a basic string; empty when it has none.
std::string_view short_escape(char c) {
  switch (c) {
    case '"':
      return "\\\"";
    case '\\':
      return "\\\\";
    case '\b':
      return "\\b";
    case '\t':
      return "\\t";
    case '\n':
      return "\\n";
    case '\f':
      return "\\f";
    case '\r':
      return "\\r";
    default:
      return {};
  }
}

}  // namespace

void append_toml_string(std::string& out, std::string_view text) {
  out += '"';
  // Runs of plain characters are copied whole.
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (is_plain(text[i])) continue;
    out.append(text.substr(run, i - run));
    const std::string_view escape = short_escape(text[i]);
    if (escape.empty()) {
      out += fmt::format("\\u{:04X}", static_cast<unsigned>(text[i]));
    } else {
      out += escape;
    }
    run = i + 1;
  }
  out.append(text.substr(run));
  out += '"';
}

std::string format_toml(const toml::table& table) {
  std::string out;
  append_table(out, table, "");
  return out;
}

}  // namespace fennowick::core::config
