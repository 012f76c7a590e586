/*
 * Helpers over trivia text: where a line comment ends, the first line break outside comments, the
 * indentation of the last line, and blankness.
 */
#include "trivia.hpp"

namespace jsonc::detail {

std::size_t line_comment_end(std::string_view text, std::size_t from) {
  // The same line terminators end a comment here as in JSON5 text.
  for (std::size_t i = from; (i = text.find_first_of("\n\r\xE2", i)) != text.npos; ++i) {
    // A CR or LF is left unconsumed so that it stays in the surrounding whitespace.
    if (text[i] != '\xE2') return i;
    const std::string_view rest = text.substr(i, 3);
    if (rest == "\u2028" || rest == "\u2029") return i + rest.size();
  }
  return text.size();
}

std::size_t line_break_outside_comments(std::string_view trivia) {
  std::size_t i = 0;
  while (i < trivia.size()) {
    if (trivia.substr(i, 2) == "/*") {
      i = trivia.find("*/", i + 2);
      if (i == std::string_view::npos) return i;
      i += 2;
    } else if (trivia.substr(i, 2) == "//") {
      // Lands on the CR or LF ending the comment, which the next pass returns: "  // x\n" gives 6.
      i = line_comment_end(trivia, i + 2);
    } else if (trivia[i] == '\n' || trivia[i] == '\r') {
      return i;
    } else {
      ++i;
    }
  }
  return std::string_view::npos;
}

bool has_line_break(std::string_view text) {
  return text.find_first_of("\n\r") != std::string_view::npos;
}

std::string_view line_indent(std::string_view text) {
  const std::size_t last_break = text.find_last_of("\n\r");
  const std::string_view line =
      last_break == std::string_view::npos ? text : text.substr(last_break + 1);
  // On an all-blank last line find_first_not_of gives npos, so the whole line is returned.
  return line.substr(0, line.find_first_not_of(" \t"));
}

bool is_blank(std::string_view text) {
  return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

}  // namespace jsonc::detail
