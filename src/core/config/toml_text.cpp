#include "core/config/toml_text.hpp"

#include <array>

#include <fmt/format.h>

namespace fennowick::core::config {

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

}  // namespace fennowick::core::config
