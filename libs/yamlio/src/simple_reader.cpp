#include "simple_reader.hpp"

#include <algorithm>
#include <string>

#include "key_set.hpp"
#include "scalar.hpp"

namespace yamlio::detail {
namespace {

using nlohmann::ordered_json;
using Value = std::optional<ordered_json>;

constexpr std::size_t npos = std::string_view::npos;

// Longer keys are written as explicit "? key" entries, which are left to the full reader.
constexpr std::size_t key_limit = 1000;

// Characters that give a scalar starting with them another meaning.
constexpr std::string_view indicators = "-?:,[]{}#&*!|>'\"%@`";

// Tabs, line breaks other than LF and non-ASCII text follow rules of their own.
bool is_printable_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return c == '\n' || (c >= 0x20 && c <= 0x7E); });
}

std::string_view trim_start_spaces(std::string_view text) {
  std::size_t start = text.find_first_not_of(' ');
  return start == npos ? std::string_view() : text.substr(start);
}

std::string_view trim_end_spaces(std::string_view text) {
  std::size_t end = text.find_last_not_of(' ');
  return end == npos ? std::string_view() : text.substr(0, end + 1);
}

std::size_t indent_of(std::string_view line) {
  return std::min(line.find_first_not_of(' '), line.size());
}

// The lines of a text one at a time, each without its line feed and trailing spaces, which no
// single-line scalar keeps.
class Lines {
 public:
  explicit Lines(std::string_view text) : text_(text) { advance(); }

  bool has_line() const { return has_line_; }
  std::string_view line() const { return line_; }

  void advance() {
    // A final line feed ends the last line; it does not start another.
    has_line_ = next_ < text_.size();
    if (!has_line_) return;
    std::size_t end = std::min(text_.find('\n', next_), text_.size());
    line_ = trim_end_spaces(text_.substr(next_, end - next_));
    next_ = end + 1;
  }

 private:
  std::string_view text_;
  std::size_t next_ = 0;
  std::string_view line_;
  bool has_line_ = false;
};

bool starts_negative_number(std::string_view text) {
  return text.size() > 1 && text[0] == '-' &&
         ((text[1] >= '0' && text[1] <= '9') || text[1] == '.');
}

// Whether a plain scalar on one line reads as exactly this text: it starts with no indicator
// (a minus sign before a digit or a point aside), holds no ": " or " #", which would end it,
// and neither ends with a colon nor has spaces at either end.
bool is_plain(std::string_view text) {
  if (text.empty() || text.front() == ' ' || text.back() == ' ' || text.back() == ':') return false;
  if (indicators.find(text.front()) != npos && !starts_negative_number(text)) return false;
  return text.find(": ") == npos && text.find(" #") == npos;
}

// The text of a quoted scalar without escapes: no backslash in double quotes, no doubled quote in
// single ones.
std::optional<std::string_view> quoted_text(std::string_view quoted) {
  const char quote = quoted.front();
  if (quoted.size() < 2 || quoted.back() != quote) return std::nullopt;
  std::string_view text = quoted.substr(1, quoted.size() - 2);
  if (text.find(quote) != npos) return std::nullopt;
  if (quote == '"' && text.find('\\') != npos) return std::nullopt;
  return text;
}

bool is_quote(char c) {
  return c == '"' || c == '\'';
}

// A value on one line: an empty flow collection, a quoted scalar or a plain one.
Value scalar(std::string_view text) {
  if (text == "[]") return ordered_json::array();
  if (text == "{}") return ordered_json::object();
  if (is_quote(text.front())) {
    std::optional<std::string_view> quoted = quoted_text(text);
    if (!quoted) return std::nullopt;
    return ordered_json(std::string(*quoted));
  }
  if (!is_plain(text)) return std::nullopt;
  return plain_value(text, classify_plain(text));
}

struct Entry {
  std::string_view key;
  std::string_view value;  // empty when nothing follows the colon
};

// The length of the key at the start of a line: a quoted scalar, or a plain one without a colon.
std::size_t key_size(std::string_view line) {
  if (!is_quote(line.front())) return line.find(':');
  std::size_t close = line.find(line.front(), 1);
  return close == npos ? npos : close + 1;
}

// The text of a key: a plain scalar that is neither a document marker nor a null word (the full
// reader refuses null keys) nor too large an integer, or a quoted scalar without escapes.
std::optional<std::string_view> key_text(std::string_view key) {
  if (key.empty() || key.size() > key_limit) return std::nullopt;
  if (is_quote(key.front())) return quoted_text(key);
  if (!is_plain(key) || key.starts_with("...")) return std::nullopt;
  const PlainKind kind = classify_plain(key);
  if (kind == PlainKind::null) return std::nullopt;
  // The full reader types keys as values too, and so refuses an integer beyond 64 bits.
  if (kind == PlainKind::integer && !plain_value(key, kind)) return std::nullopt;
  return key;
}

// A line "key: value" or "key:" whose key starts at column 0.
std::optional<Entry> entry(std::string_view line) {
  const std::size_t size = key_size(line);
  if (size == npos || line.substr(size, 1) != ":") return std::nullopt;
  std::string_view rest = line.substr(size + 1);
  if (!rest.empty() && rest.front() != ' ') return std::nullopt;
  std::optional<std::string_view> key = key_text(line.substr(0, size));
  if (!key) return std::nullopt;
  return Entry{*key, trim_start_spaces(rest)};
}

// The text of a sequence item "- value" or "-" indented by `indent` spaces.
std::optional<std::string_view> item(std::string_view line, std::size_t indent) {
  if (line.size() <= indent || indent_of(line) != indent || line[indent] != '-') {
    return std::nullopt;
  }
  std::string_view rest = line.substr(indent + 1);
  if (!rest.empty() && rest.front() != ' ') return std::nullopt;
  return trim_start_spaces(rest);
}

// The value of a key with nothing after its colon: the block sequence on the lines that follow,
// all at the indent of the first, or null when no item follows.
Value sequence_or_null(Lines& lines) {
  if (!lines.has_line()) return ordered_json(nullptr);
  const std::size_t indent = indent_of(lines.line());
  ordered_json items = ordered_json::array();
  for (; lines.has_line(); lines.advance()) {
    std::optional<std::string_view> text = item(lines.line(), indent);
    if (!text) break;
    Value value = text->empty() ? ordered_json(nullptr) : scalar(*text);
    if (!value) return std::nullopt;
    items.push_back(std::move(*value));
  }
  if (items.empty()) return ordered_json(nullptr);
  return items;
}

}  // namespace

std::optional<ordered_json> read_simple(std::string_view text) {
  if (!is_printable_ascii(text)) return std::nullopt;
  ordered_json mapping = ordered_json::object();
  auto& members = mapping.get_ref<ordered_json::object_t&>();
  KeySet keys;
  for (Lines lines(text); lines.has_line();) {
    if (lines.line().empty()) {
      lines.advance();
      continue;
    }
    std::optional<Entry> found = entry(lines.line());
    if (!found || !keys.insert(found->key)) return std::nullopt;
    lines.advance();
    Value value = found->value.empty() ? sequence_or_null(lines) : scalar(found->value);
    if (!value) return std::nullopt;
    // Keys are unique already: append without the object's own linear lookup.
    members.emplace_back(std::string(found->key), std::move(*value));
  }
  if (members.empty()) return std::nullopt;
  return mapping;
}

}  // namespace yamlio::detail
