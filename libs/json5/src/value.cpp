#include "json5/value.hpp"

#include <charconv>
#include <cmath>

namespace json5 {
namespace {

// Quotes a string for an "invalid type" message: in double quotes, with `"` and `\` escaped by a
// backslash, line feed, carriage return, tab and NUL as \n \r \t \0, other control characters
// and DEL as \u{hex}, everything else as it is.
std::string debug_quoted(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
          char digits[4];
          const auto end = std::to_chars(digits, digits + 4, static_cast<int>(c), 16).ptr;
          out += "\\u{" + std::string(digits, end) + "}";
        } else {
          out.push_back(c);
        }
    }
  }
  out.push_back('"');
  return out;
}

std::string float_text(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  char digits[32];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  std::string text(digits, end);
  if (text.find_first_of(".e") == std::string::npos) text += ".0";
  return text;
}

struct Describe {
  std::string operator()(std::nullptr_t) const { return "null"; }
  std::string operator()(bool value) const {
    return std::string("boolean `") + (value ? "true" : "false") + "`";
  }
  std::string operator()(std::int64_t value) const {
    return "integer `" + std::to_string(value) + "`";
  }
  std::string operator()(std::uint64_t value) const {
    return "integer `" + std::to_string(value) + "`";
  }
  std::string operator()(double value) const {
    return "floating point `" + float_text(value) + "`";
  }
  std::string operator()(const std::string& value) const { return "string " + debug_quoted(value); }
  std::string operator()(const Value::Array&) const { return "sequence"; }
  std::string operator()(const Value::Object&) const { return "map"; }
};

}  // namespace

std::string unexpected(const Value& value) {
  return std::visit(Describe{}, value.data);
}

}  // namespace json5
