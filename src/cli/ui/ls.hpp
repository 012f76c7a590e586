// The rows of `skills ls` and `commands ls`: each item's name in an aligned column, then its
// description, cut or wrapped to the terminal, and optionally the item's content.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace fennowick::cli::ui::ls {

using Json = nlohmann::ordered_json;

/// One listed skill or command.
struct ListItem {
  std::string name;
  std::string description;
  /// The item's Markdown body.
  std::string content;
  /// The item's front matter as a JSON object.
  Json metadata;
};

/// Whether a listing shows each item's content.
enum class ShowContent { no, yes };

/// Columns of the terminal window (also while standard output is redirected); 80 when the
/// terminal cannot be queried.
std::size_t terminal_width();

/// `text`'s words filled greedily into lines of at most `width` characters, every line
/// after the first starting with `indent` (which counts toward the width); a longer word
/// stands alone. Lines joined with "\n"; empty for a text without words.
std::string wrap_text(std::string_view text, std::size_t width, std::string_view indent);

/// `text` in bold cyan when views are drawn at the terminal (`utils::term::views_at_terminal`,
/// where the terminal shows colours), else as it is.
std::string style_if_terminal(std::string_view text);

/// Prints one row per item, the names padded to `name_width`: as info messages (and notes for
/// the content) when views are drawn at the terminal, else to `out`. Control
/// characters of names, descriptions and content are shown visibly.
void print_items(std::ostream& out, const std::vector<ListItem>& items, ShowContent content,
                 std::size_t name_width, std::size_t terminal_width);

}  // namespace fennowick::cli::ui::ls
