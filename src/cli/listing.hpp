// The listing shared by `skills ls` and `commands ls`: the two differ only in the loader,
// the filter option and the words of their messages.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/options.hpp"
#include "cli/ui/ls.hpp"
#include "utils/path.hpp"

namespace fennowick::cli {

/// Each item's metadata object, with the key `content` added last (the whole content) when
/// `content` says so and the item's content is not blank. Never fails.
std::vector<ui::ls::Json> items_to_json(const std::vector<ui::ls::ListItem>& items,
                                        ui::ls::ShowContent content);

/// The listed form of loaded skills or commands: name, description, body and the front
/// matter as JSON (through the kind's own `metadata_to_json`). Never fails.
template <class Item>
std::vector<ui::ls::ListItem> to_list_items(std::vector<Item> items) {
  std::vector<ui::ls::ListItem> listed;
  listed.reserve(items.size());
  for (auto& item : items) {
    listed.push_back({item.metadata.name, item.metadata.description, std::move(item.content),
                      metadata_to_json(item.metadata)});
  }
  return listed;
}

/// What one kind's listing needs.
struct Listing {
  /// The kind's source directory in the application directory; throws when it is missing or
  /// not a directory.
  std::function<std::filesystem::path(const std::filesystem::path& application_dir)> source_dir;
  /// Every item of the source directory; throws the loader's error.
  std::function<std::vector<ui::ls::ListItem>(const std::filesystem::path&)> load;
  /// The context of a loader failure ("failed to load skills").
  std::string_view load_context;
  /// The singular noun of the closing count ("skill").
  std::string_view noun;
  /// The text when nothing is listed ("No skills found.").
  std::string_view none_found;
  /// The name to keep, when the kind's filter option is given.
  std::optional<std::string> filter;
};

/// Lists the items of one kind of `workspace` as `options` ask: rows, rows with content, or a
/// JSON array on standard output, then the closing count. Throws when the loader fails; a
/// missing source directory lists nothing.
void list_items(const SubLsOptions& options, const Listing& listing,
                const utils::path::Workspace& workspace);

}  // namespace fennowick::cli
