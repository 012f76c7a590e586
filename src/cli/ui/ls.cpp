/*
 * Formats the rows of a listing. `print_items` pads each name to a shared width and sets the
 * description's width from the terminal width, less the name column and gutter, with a floor of
 * `MIN_TEXT_WIDTH`. With content shown at a terminal, items become prompt-kit notes; otherwise a
 * row is an info message at a terminal or a plain line to `out`, and the plain line may be
 * followed by the wrapped content. Descriptions are cut to one line when content is hidden and
 * wrapped under the name column when it is shown. `wrap_text` and `lines_of` do the wrapping and
 * line splitting.
 */
#include "cli/ui/ls.hpp"

#include <algorithm>

#include <prompt/frame.hpp>
#include <prompt/style.hpp>

#include "platform/platform.hpp"
#include "utils/logs.hpp"
#include "utils/term.hpp"
#include "utils/text.hpp"

namespace fennowick::cli::ui::ls {
namespace {

constexpr std::string_view LOG_TARGET = "fennowick::cli::ui::ls";
constexpr std::string_view SEPARATOR = " — ";
// Room for the separator after the name column.
constexpr std::size_t GUTTER = 3;
// Floor for the description width, so a narrow terminal or a long name column still leaves 10
// characters.
constexpr std::size_t MIN_TEXT_WIDTH = 10;

// Bold is applied first, then the colour, both under the current style.
std::string styled(std::string_view text, prompt::Color color) {
  const prompt::Style style = prompt::current_style();
  return prompt::paint(prompt::paint(text, prompt::Color::bold, style), color, style);
}

// Padding counts characters, not bytes, so multibyte names line up; a name at or over `width` is
// returned unchanged.
std::string padded(std::string_view name, std::size_t width) {
  std::string out(name);
  const std::size_t length = utils::text::char_count(name);
  if (length < width) out.append(width - length, ' ');
  return out;
}

// At most `width` characters: a longer text keeps `width` - 1 of them and ends with "…".
std::string cut(std::string_view text, std::size_t width) {
  // With width 5, "abcdefg" becomes "abcd…": four characters plus the ellipsis.
  if (utils::text::char_count(text) <= width) return std::string(text);
  return std::string(utils::text::first_chars(text, width - 1)) + "…";
}

// Splits on "\n" and drops a "\r" before a newline; "a\r\nb\n" gives ["a", "b"], with no empty
// line after the final newline. Blank lines in the middle stay as empty lines.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    if (end < text.size() && line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return lines;
}

// Each content line wrapped under the description, blank lines left out.
void print_content(std::ostream& out, std::string_view content, std::size_t text_width,
                   const std::string& margin) {
  for (const auto line : lines_of(content)) {
    // The indent " " pushes continuation lines one space past the margin; a line without words
    // wraps to empty and is skipped.
    const std::string wrapped = wrap_text(line, text_width, " ");
    if (wrapped.empty()) continue;
    for (const auto part : lines_of(wrapped))
      out << margin << utils::text::visible(part) << '\n';
  }
}

void show_interactive_content(const ListItem& item, const std::string& name) {
  // Content that is only white space counts as none, and the item shows as a single info row.
  const std::string_view body = utils::text::trim(item.content);
  const std::string description = utils::text::visible(item.description);
  if (body.empty()) {
    utils::logs::styled_info(LOG_TARGET,
                             style_if_terminal(name) + std::string(SEPARATOR) + description);
    return;
  }
  // The note's title uses the unpadded name in green, not the padded cyan one of the rows.
  prompt::note(styled(utils::text::visible(item.name), prompt::Color::green) +
                   std::string(SEPARATOR) + description,
               utils::text::visible_lines(body));
}

}  // namespace

std::size_t terminal_width() {
  // Falls back to 80 columns when the terminal width cannot be read.
  return platform::terminal_columns().value_or(80);
}

// Example, width 10 and indent "  ": "aa bbb cccc" becomes "aa bbb" (6 wide), then 6+1+4 = 11
// exceeds 10, so "cccc" opens "  cccc". A word wider than `width` is still placed on its own line.
std::string wrap_text(std::string_view text, std::size_t width, std::string_view indent) {
  std::string wrapped;
  std::string line;
  std::size_t line_width = 0;
  for (const auto word : utils::text::split_white_space(text)) {
    const std::size_t word_width = utils::text::char_count(word);
    if (line.empty()) {
      line = word;
      line_width = word_width;
    } else if (line_width + 1 + word_width > width) {
      wrapped.append(line).push_back('\n');
      line = std::string(indent).append(word);
      line_width = utils::text::char_count(indent) + word_width;
    } else {
      line.append(" ").append(word);
      line_width += 1 + word_width;
    }
  }
  if (!line.empty()) wrapped.append(line);
  return wrapped;
}

std::string style_if_terminal(std::string_view text) {
  // Plain text when views are not drawn at the terminal, so redirected output carries no escape
  // codes.
  if (!utils::term::views_at_terminal()) return std::string(text);
  return styled(text, prompt::Color::cyan);
}

void print_items(std::ostream& out, const std::vector<ListItem>& items, ShowContent content,
                 std::size_t name_width, std::size_t terminal_width) {
  // With `name_width` 12 the column is 15: an 80-column terminal leaves 65, while a 20-column one
  // leaves 5, which is raised to 10.
  const std::size_t column = name_width + GUTTER;
  const std::size_t text_width =
      std::max(terminal_width >= column ? terminal_width - column : 0, MIN_TEXT_WIDTH);
  // The margin doubles as the wrap indent, so wrapped description lines start under the
  // description column.
  const std::string margin(column, ' ');
  const bool interactive = utils::term::views_at_terminal();
  for (const auto& item : items) {
    // Names and descriptions come from the users' files: shown with their control characters
    // made visible, before the styling adds its own.
    const std::string name = padded(utils::text::visible(item.name), name_width);
    // At a terminal, content goes into a note and the rest of the row logic is skipped.
    if (content == ShowContent::yes && interactive) {
      show_interactive_content(item, name);
      continue;
    }
    // With content the description may span several lines; without it the description is cut to
    // one line of `text_width`.
    const std::string description =
        content == ShowContent::yes
            ? utils::text::visible_lines(wrap_text(item.description, text_width, margin))
            : cut(utils::text::visible(item.description), text_width);
    const std::string row = style_if_terminal(name) + std::string(SEPARATOR) + description;
    if (interactive) {
      utils::logs::styled_info(LOG_TARGET, row);
      continue;
    }
    out << row << '\n';
    // Plain output prints the content after the row, but only when the content is more than white
    // space.
    if (content == ShowContent::yes && !utils::text::trim(item.content).empty()) {
      print_content(out, item.content, text_width, margin);
    }
  }
}

}  // namespace fennowick::cli::ui::ls
