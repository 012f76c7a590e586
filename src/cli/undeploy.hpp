// `undeploy`: removes every file the deploy cache records; and the removal of one item's
// deployed copies after `skills rm` or `commands rm`.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/options.hpp"
#include "core/config/cache.hpp"

namespace fennowick::cli::undeploy {

/// Removes the deployed files of the workspace.
void run_undeploy(UndeployOptions options);

/// One provider's record of an item: the provider's name and the recorded target path.
struct ItemEntry {
  std::string provider;
  std::string target;

  friend bool operator==(const ItemEntry&, const ItemEntry&) = default;
};

/// The recorded target of the item `name` of the kind `kind` in one provider's records,
/// absent when there is none. Never fails.
std::optional<std::string> find_item_entry(const core::config::cache::FeatureEntries& features,
                                           std::string_view kind, std::string_view name);

/// Every provider's record of the item, in the cache's order. Never fails.
std::vector<ItemEntry> item_entries(const core::config::cache::DeployCache& cache,
                                    std::string_view kind, std::string_view name);

/// Deletes every provider's deployed copy of the item, drops its records from `cache` and
/// rebuilds the `.gitignore` block of `root` from the records left. Never fails: every
/// problem is a warning.
void remove_deployed_item(std::string_view kind, std::string_view name,
                          core::config::cache::DeployCache& cache,
                          const std::filesystem::path& root);

}  // namespace fennowick::cli::undeploy
