/*
 * Serializes an ordered JSON value as block-style YAML. write first refuses nesting that parse()
 * would refuse, then Writer walks the value: non-empty objects and arrays become block mappings
 * and sequences indented two spaces per level, and every other value, empty collections included,
 * is one scalar. Strings are written plain only when the scalar rules shared with the reader type
 * them as strings and nothing in them needs escaping; otherwise they are double-quoted.
 */
#include "yamlio/write.hpp"

#include <charconv>
#include <cmath>
#include <string_view>

#include "scalar.hpp"
#include "utf8.hpp"

namespace yamlio {
namespace {

using nlohmann::ordered_json;

// Implicit keys are limited to 1024 characters; longer ones are written as explicit "? key".
constexpr std::size_t implicit_key_limit = 1000;

// Readers following YAML 1.1 take these words for booleans, so they are quoted too.
bool is_yaml11_boolean(std::string_view text) {
  static constexpr std::string_view words[] = {"y",  "Y",   "yes", "Yes", "YES", "n",
                                               "N",  "no",  "No",  "NO",  "on",  "On",
                                               "ON", "off", "Off", "OFF"};
  for (std::string_view word : words) {
    if (text == word) return true;
  }
  return false;
}

// Characters that must be escaped in a double-quoted scalar and so never stand in a plain one.
bool needs_escape(char32_t c) {
  return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F) || c == 0x2028 || c == 0x2029 ||
         c == 0xFEFF || c == 0xFFFE || c == 0xFFFF;
}

bool safe_plain_start(std::string_view text) {
  constexpr std::string_view indicators = "-?:,[]{}#&*!|>'\"%@`";
  // A text starting with a document marker would end or begin a document.
  if (text.starts_with("---") || text.starts_with("...")) return false;
  // '-x' may stay plain, while '-' alone and '- x' would read as sequence items.
  if (text[0] == '-') return text.size() > 1 && text[1] != ' ';
  return indicators.find(text[0]) == std::string_view::npos && text[0] != ' ';
}

bool can_be_plain(std::string_view text) {
  if (text.empty() || !safe_plain_start(text)) return false;
  if (text.back() == ' ' || text.back() == ':') return false;
  if (text.find(": ") != std::string_view::npos || text.find(" #") != std::string_view::npos) {
    return false;
  }
  // Text typed as anything but a string, such as 'true', '12' or 'null', is quoted to stay a
  // string.
  return detail::classify_plain(text) == detail::PlainKind::string && !is_yaml11_boolean(text);
}

void append_hex(std::string& out, char prefix, char32_t c, int digits) {
  static constexpr char hex[] = "0123456789ABCDEF";
  out += '\\';
  out += prefix;
  // Emits the most significant nibble first: 0xE9 with 2 digits gives \xE9.
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
    out += hex[(c >> shift) & 0xF];
}

void append_escape(std::string& out, char32_t c) {
  switch (c) {
    case 0x00:
      out += "\\0";
      return;
    case 0x07:
      out += "\\a";
      return;
    case 0x08:
      out += "\\b";
      return;
    case 0x09:
      out += "\\t";
      return;
    case 0x0A:
      out += "\\n";
      return;
    case 0x0B:
      out += "\\v";
      return;
    case 0x0C:
      out += "\\f";
      return;
    case 0x0D:
      out += "\\r";
      return;
    case 0x1B:
      out += "\\e";
      return;
    case 0x2028:
      out += "\\L";
      return;
    case 0x2029:
      out += "\\P";
      return;
    default:
      break;
  }
  // \x rather than \N for U+0085: yaml-cpp reads \N as a single byte.
  if (c <= 0xFF) {
    append_hex(out, 'x', c, 2);
  } else {
    append_hex(out, 'u', c, 4);
  }
}

// Appends a string as a plain scalar when that reads back as the same string, else double-quoted.
void append_string(std::string& out, std::string_view text) {
  bool escapes = false;
  // The first pass validates the whole text before anything is appended, which lets the second
  // pass dereference decode_utf8 unchecked.
  for (std::size_t pos = 0; pos < text.size();) {
    auto c = detail::decode_utf8(text, pos);
    if (!c) throw Error("cannot write text that is not valid UTF-8 as YAML");
    escapes = escapes || needs_escape(*c);
  }
  if (!escapes && can_be_plain(text)) {
    out += text;
    return;
  }
  out += '"';
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t start = pos;
    char32_t c = *detail::decode_utf8(text, pos);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (needs_escape(c)) {
      append_escape(out, c);
    } else {
      out += text.substr(start, pos - start);
    }
  }
  out += '"';
}

void append_float(std::string& out, double value) {
  if (std::isnan(value)) {
    out += ".nan";
  } else if (std::isinf(value)) {
    out += value < 0 ? "-.inf" : ".inf";
  } else {
    char buffer[32];
    // to_chars with no format gives the shortest text that reads back as the same double, e.g. 0.1
    // as '0.1' and 2.0 as '2'.
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string_view digits(buffer, end - buffer);
    out += digits;
    // The shortest form of a whole number has no point and would read back as an integer.
    if (digits.find_first_of(".e") == std::string_view::npos) out += ".0";
  }
}

bool is_block(const ordered_json& value) {
  // Empty collections are not blocks; scalar() writes them as {} or [].
  return value.is_structured() && !value.empty();
}

// Refuses what parse() would refuse to read back; recursion stops one level past the limit.
void check_depth(const ordered_json& value, std::size_t depth) {
  if (!value.is_structured()) return;
  // The top value is level 1, so a collection at level max_depth + 1 is refused, even an empty
  // one, while scalars pass at any level.
  if (depth > max_depth) {
    throw Error("cannot write nesting deeper than " + std::to_string(max_depth) +
                " levels as YAML");
  }
  for (const auto& child : value)
    check_depth(child, depth + 1);
}

// same_line means a '- ' is already written, so the block's first line takes no indent and only
// its later lines do.
enum class Start { new_line, same_line };

class Writer {
 public:
  std::string take() { return std::move(out_); }

  // A scalar or empty collection at the top is a single line, e.g. 5 gives '5' and a line feed.
  void document(const ordered_json& value) {
    if (is_block(value)) {
      block(value, 0, Start::new_line);
    } else {
      scalar(value);
      out_ += '\n';
    }
  }

 private:
  void block(const ordered_json& value, int indent, Start start) {
    if (value.is_object()) {
      mapping(value, indent, start);
    } else {
      sequence(value, indent, start);
    }
  }

  void mapping(const ordered_json& object, int indent, Start start) {
    for (const auto& [key, value] : object.items()) {
      // For [{a: 1, b: 2}] this gives the lines '- a: 1' and '  b: 2': the second key lines up
      // with the first.
      if (start == Start::new_line) out_.append(indent, ' ');
      start = Start::new_line;
      // key_ is scratch shared by every level; nested calls overwrite it, so it is copied to out_
      // before block() recurses.
      key_.clear();
      append_string(key_, key);
      // The limit counts the quoted, escaped form in bytes; a longer key goes on a '? ' line and
      // its colon on the next line at the same indent.
      if (key_.size() > implicit_key_limit) {
        out_ += "? ";
        out_ += key_;
        out_ += '\n';
        out_.append(indent, ' ');
      } else {
        out_ += key_;
      }
      out_ += ':';
      if (is_block(value)) {
        out_ += '\n';
        block(value, indent + 2, Start::new_line);
      } else {
        out_ += ' ';
        scalar(value);
        out_ += '\n';
      }
    }
  }

  void sequence(const ordered_json& array, int indent, Start start) {
    for (const auto& value : array) {
      if (start == Start::new_line) out_.append(indent, ' ');
      start = Start::new_line;
      out_ += "- ";
      if (is_block(value)) {
        // The item's block, indented by 2, lines up with the text after '- '.
        block(value, indent + 2, Start::same_line);
      } else {
        scalar(value);
        out_ += '\n';
      }
    }
  }

  void scalar(const ordered_json& value) {
    switch (value.type()) {
      case ordered_json::value_t::null:
        out_ += "null";
        return;
      case ordered_json::value_t::boolean:
        out_ += value.get<bool>() ? "true" : "false";
        return;
      case ordered_json::value_t::number_integer:
        out_ += std::to_string(value.get<std::int64_t>());
        return;
      case ordered_json::value_t::number_unsigned:
        out_ += std::to_string(value.get<std::uint64_t>());
        return;
      case ordered_json::value_t::number_float:
        append_float(out_, value.get<double>());
        return;
      case ordered_json::value_t::string:
        append_string(out_, value.get_ref<const std::string&>());
        return;
      case ordered_json::value_t::object:
        out_ += "{}";
        return;
      case ordered_json::value_t::array:
        out_ += "[]";
        return;
      case ordered_json::value_t::binary:
      case ordered_json::value_t::discarded:
        break;
    }
    throw Error("cannot write a binary or discarded JSON value as YAML");
  }

  std::string out_;
  std::string key_;
};

}  // namespace

std::string write(const ordered_json& value) {
  // Depth is checked over the whole value first, so a refused value produces no partial output.
  check_depth(value, 1);
  Writer writer;
  writer.document(value);
  return writer.take();
}

}  // namespace yamlio
