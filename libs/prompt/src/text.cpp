#include <prompt/text.hpp>

#include <utf8proc.h>

namespace prompt {
namespace {

// One character: its byte length and its column count.
struct Char {
  std::size_t bytes;
  std::size_t columns;
};

Char next_char(std::string_view text) {
  utf8proc_int32_t code = 0;
  auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data()),
                            static_cast<utf8proc_ssize_t>(text.size()), &code);
  if (n <= 0) return {1, 1};
  int w = utf8proc_charwidth(code);
  return {static_cast<std::size_t>(n), w < 0 ? 0 : static_cast<std::size_t>(w)};
}

// Appends `word` to the lines, breaking it between characters where it is wider than `width`.
void add_long_word(std::string_view word, std::size_t width, std::vector<std::string>& lines,
                   std::string& line, std::size_t& line_width) {
  while (!word.empty()) {
    Char c = next_char(word);
    if (line_width + c.columns > width && line_width > 0) {
      lines.push_back(std::move(line));
      line.clear();
      line_width = 0;
    }
    line.append(word.substr(0, c.bytes));
    line_width += c.columns;
    word.remove_prefix(c.bytes);
  }
}

void wrap_line(std::string_view text, std::size_t width, std::vector<std::string>& lines) {
  std::string line;
  std::size_t line_width = 0;
  bool first = true;
  while (true) {
    std::size_t space = text.find(' ');
    std::string_view word = text.substr(0, space);
    std::size_t word_width = display_width(word);
    if (first) {
      first = false;
    } else if (line_width + 1 + word_width <= width) {
      line.push_back(' ');
      ++line_width;
    } else {
      lines.push_back(std::move(line));
      line.clear();
      line_width = 0;
    }
    if (line_width + word_width <= width) {
      line.append(word);
      line_width += word_width;
    } else {
      add_long_word(word, width, lines, line, line_width);
    }
    if (space == std::string_view::npos) break;
    text.remove_prefix(space + 1);
  }
  lines.push_back(std::move(line));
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

}  // namespace prompt
