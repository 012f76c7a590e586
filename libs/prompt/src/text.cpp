#include "prompt/text.hpp"

#include <utf8proc.h>

namespace prompt {
namespace {

// One user-perceived character: its byte length and its column count.
struct Char {
  std::size_t bytes;
  std::size_t columns;
};

// The code point at the start of `text` and its byte length; 0 bytes when the text does not
// start with a valid one.
std::size_t decode(std::string_view text, utf8proc_int32_t& code) {
  auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data()),
                            static_cast<utf8proc_ssize_t>(text.size()), &code);
  return n <= 0 ? 0 : static_cast<std::size_t>(n);
}

std::size_t columns_of(utf8proc_int32_t code) {
  int w = utf8proc_charwidth(code);
  return w < 0 ? 0 : static_cast<std::size_t>(w);
}

// The extended grapheme cluster at the start of the text; its columns are those of its code
// points added up, as terminals draw them. An invalid byte is a character of its own.
Char next_char(std::string_view text) {
  utf8proc_int32_t code = 0;
  std::size_t bytes = decode(text, code);
  if (bytes == 0) return {1, 1};
  std::size_t columns = columns_of(code);
  utf8proc_int32_t state = 0;
  while (bytes < text.size()) {
    utf8proc_int32_t following = 0;
    const std::size_t n = decode(text.substr(bytes), following);
    if (n == 0 || utf8proc_grapheme_break_stateful(code, following, &state)) break;
    columns += columns_of(following);
    bytes += n;
    code = following;
  }
  return {bytes, columns};
}

// Lines being filled; a new line starts with the indent of the line being wrapped.
struct Filler {
  std::size_t width;
  std::string indent;
  std::vector<std::string>& lines;
  std::string line;
  std::size_t used = 0;

  bool fresh() const { return used == indent.size(); }
  void break_line() {
    lines.push_back(std::move(line));
    line = indent;
    used = indent.size();
  }
  void append(std::string_view text, std::size_t columns) {
    line.append(text);
    used += columns;
  }
};

// Appends `word`, breaking it between characters where it is wider than the width.
void add_long_word(std::string_view word, Filler& f) {
  while (!word.empty()) {
    Char c = next_char(word);
    if (f.used + c.columns > f.width && !f.fresh()) f.break_line();
    f.append(word.substr(0, c.bytes), c.columns);
    word.remove_prefix(c.bytes);
  }
}

// The leading spaces of the line, kept on its continuation lines while they leave room.
std::string indent_of(std::string_view text, std::size_t width) {
  const std::size_t spaces = text.find_first_not_of(' ');
  if (spaces == std::string_view::npos || spaces * 2 > width) return {};
  return std::string(spaces, ' ');
}

void wrap_line(std::string_view text, std::size_t width, std::vector<std::string>& lines) {
  Filler f{width, indent_of(text, width), lines, {}, 0};
  bool first = true;
  while (true) {
    std::size_t space = text.find(' ');
    std::string_view word = text.substr(0, space);
    std::size_t word_width = display_width(word);
    if (first) {
      first = false;
    } else if (f.used + 1 + word_width <= width) {
      f.append(" ", 1);
    } else {
      f.break_line();
    }
    if (f.used + word_width <= width)
      f.append(word, word_width);
    else
      add_long_word(word, f);
    if (space == std::string_view::npos) break;
    text.remove_prefix(space + 1);
  }
  lines.push_back(std::move(f.line));
}

}  // namespace

std::size_t display_width(std::string_view text) {
  std::size_t columns = 0;
  while (!text.empty()) {
    Char c = next_char(text);
    columns += c.columns;
    text.remove_prefix(c.bytes);
  }
  return columns;
}

std::vector<std::string> wrap(std::string_view text, std::size_t width) {
  if (width == 0) width = 1;
  std::vector<std::string> lines;
  while (true) {
    std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    wrap_line(line, width, lines);
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  return lines;
}

std::string_view truncate(std::string_view text, std::size_t width) {
  std::size_t used = 0;
  std::size_t bytes = 0;
  while (bytes < text.size()) {
    Char c = next_char(text.substr(bytes));
    if (used + c.columns > width) break;
    used += c.columns;
    bytes += c.bytes;
  }
  return text.substr(0, bytes);
}

std::string ellipsize(std::string_view text, std::size_t width, std::string_view marker) {
  if (display_width(text) <= width) return std::string(text);
  const std::size_t marker_width = display_width(marker);
  if (marker_width > width) return std::string(truncate(text, width));
  return std::string(truncate(text, width - marker_width)).append(marker);
}

std::size_t next_grapheme(std::string_view text, std::size_t at) {
  if (at >= text.size()) return text.size();
  return at + next_char(text.substr(at)).bytes;
}

std::size_t previous_grapheme(std::string_view text, std::size_t at) {
  std::size_t start = 0;
  for (std::size_t end; (end = next_grapheme(text, start)) < at;)
    start = end;
  return at == 0 ? 0 : start;
}

}  // namespace prompt
