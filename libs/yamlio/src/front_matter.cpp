#include "yamlio/front_matter.hpp"

#include <algorithm>

#include "parse_at.hpp"
#include "utf8.hpp"

namespace yamlio {
namespace {

// One line of a text: its content without the line feed, and where the next line starts.
struct Line {
  std::string_view content;
  std::size_t next;
  bool has_line_feed;
};

Line line_at(std::string_view text, std::size_t start) {
  std::size_t end = text.find('\n', start);
  if (end == std::string_view::npos) return {text.substr(start), text.size(), false};
  return {text.substr(start, end - start), end + 1, true};
}

bool is_marker(std::string_view line) {
  return detail::trim_end_space(line) == "---";
}

// The lines from `start` on, each without its LF or CRLF ending, joined with LF; the final line
// ending is not kept and leading LFs are dropped.
std::string body_from(std::string_view text, std::size_t start) {
  std::string body;
  body.reserve(text.size() - start);
  for (bool first = true; start < text.size(); first = false) {
    Line line = line_at(text, start);
    std::string_view content = line.content;
    if (line.has_line_feed && content.ends_with('\r')) content.remove_suffix(1);
    if (!first) body += '\n';
    body += content;
    start = line.next;
  }
  std::size_t first = body.find_first_not_of('\n');
  body.erase(0, first == std::string::npos ? body.size() : first);
  return body;
}

int count_lines(std::string_view text) {
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

}  // namespace

FrontMatter split_front_matter(std::string_view text) {
  if (text.size() <= 3) return {std::nullopt, std::string(text)};
  Line opening = line_at(text, 0);
  if (!is_marker(opening.content)) return {std::nullopt, std::string(text)};
  std::size_t start = opening.next;
  while (start < text.size()) {
    Line line = line_at(text, start);
    if (!is_marker(line.content)) {
      start = line.next;
      continue;
    }
    std::string_view between = text.substr(opening.next, start - opening.next);
    std::string_view yaml = detail::trim_space(between);
    FrontMatter result{std::nullopt, body_from(text, line.next)};
    if (!yaml.empty()) {
      int first_line = 1 + count_lines(text.substr(0, yaml.data() - text.data()));
      result.data = detail::parse_at(yaml, first_line);
    }
    return result;
  }
  return {std::nullopt, std::string(text)};
}

}  // namespace yamlio
