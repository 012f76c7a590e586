/*
 * Lists one kind of item, either skills or commands, as described by a `Listing`. `list_items`
 * loads the items from the kind's source directory, sorts them by name and keeps only the filtered
 * name. It then prints a JSON array, a "none found" line, or aligned rows followed by a count. A
 * source directory that cannot be resolved lists nothing, while a loader failure throws.
 */
#include "cli/listing.hpp"

#include <algorithm>
#include <sstream>

#include <fmt/format.h>
#include <prompt/frame.hpp>

#include "utils/error.hpp"
#include "utils/logs.hpp"
#include "utils/path.hpp"
#include "utils/term.hpp"
#include "utils/text.hpp"

namespace fennowick::cli {
namespace {

using ui::ls::ListItem;
using ui::ls::ShowContent;

constexpr std::string_view LOG_TARGET = "fennowick::cli::listing";

std::vector<ListItem> load_items(const Listing& listing, const std::filesystem::path& app) {
  std::filesystem::path dir;
  try {
    // A throw here means the directory is missing or not a directory; this gives an empty list,
    // not an error.
    dir = listing.source_dir(app);
  } catch (const std::exception&) {
    return {};
  }
  // Both layers name the same step, so the report shows the line twice.
  return with_context(listing.load_context, [&] {
    return with_context(listing.load_context, [&] { return listing.load(dir); });
  });
}

std::vector<ListItem> selected(std::vector<ListItem> items,
                               const std::optional<std::string>& name) {
  // Stable, so items with equal names keep their load order. The filter runs afterwards and drops
  // every item whose name is not exactly equal.
  std::stable_sort(items.begin(), items.end(),
                   [](const ListItem& a, const ListItem& b) { return a.name < b.name; });
  if (name) std::erase_if(items, [&](const ListItem& item) { return item.name != *name; });
  return items;
}

void print_json(const std::vector<ListItem>& items, ShowContent content) {
  const ui::ls::Json array = items_to_json(items, content);
  // An empty result still prints "[]", and JSON output gets no outro.
  utils::logs::print_out(array.dump(2) + "\n");
}

void print_none_found(const Listing& listing) {
  // At a terminal the message goes through the log; otherwise it is written plainly to standard
  // output.
  if (utils::term::views_at_terminal()) {
    utils::logs::info(LOG_TARGET, listing.none_found);
  } else {
    utils::logs::print_out(std::string(listing.none_found) + "\n");
  }
  prompt::outro("");
}

void print_rows(const std::vector<ListItem>& items, ShowContent content, const Listing& listing) {
  // The longest name sets the column width, so every description starts at the same column.
  std::size_t name_width = 0;
  for (const auto& item : items)
    name_width = std::max(name_width, item.name.size());
  std::ostringstream rows;
  ui::ls::print_items(rows, items, content, name_width, ui::ls::terminal_width());
  utils::logs::print_out(rows.str());
  prompt::outro(fmt::format("{} {}(s)", items.size(), listing.noun));
}

}  // namespace

std::vector<ui::ls::Json> items_to_json(const std::vector<ListItem>& items, ShowContent content) {
  std::vector<ui::ls::Json> values;
  values.reserve(items.size());
  for (const auto& item : items) {
    ui::ls::Json value = item.metadata;
    // Content is added only to object metadata and only when it is not blank after trimming.
    if (content == ShowContent::yes && value.is_object() &&
        !utils::text::trim(item.content).empty()) {
      value["content"] = item.content;
    }
    values.push_back(std::move(value));
  }
  return values;
}

void list_items(const SubLsOptions& options, const Listing& listing,
                const utils::path::Workspace& workspace) {
  const auto items = selected(load_items(listing, workspace.application_dir), listing.filter);
  const ShowContent content = options.content ? ShowContent::yes : ShowContent::no;
  // JSON is chosen before the empty check, so an empty JSON listing prints "[]" and not the "none
  // found" text.
  if (options.json) return print_json(items, content);
  if (items.empty()) return print_none_found(listing);
  print_rows(items, content, listing);
}

}  // namespace fennowick::cli
