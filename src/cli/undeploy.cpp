#include "cli/undeploy.hpp"

#include "cli/unavailable.hpp"
#include "utils/fs.hpp"
#include "utils/gitignore.hpp"
#include "utils/logs.hpp"

#include <fmt/format.h>

namespace fennowick::cli::undeploy {
namespace {

constexpr std::string_view LOG_TARGET = "fennowick::cli::undeploy";

void warn(std::string_view text) {
  utils::logs::warning(LOG_TARGET, text);
}

// A file already gone is no problem: the record goes all the same.
void delete_deployed_file(const std::string& target) {
  try {
    utils::fs::remove_file(target);
  } catch (const std::exception& e) {
    warn(fmt::format("Failed to delete deployed file {}: {}", target, e.what()));
  }
}

void rebuild_region(const core::config::cache::DeployCache& cache,
                    const std::filesystem::path& root) {
  try {
    const auto targets = core::config::cache::target_paths(cache);
    if (targets.empty()) {
      utils::gitignore::remove_region(root);
    } else {
      utils::gitignore::write_region(targets, root);
    }
  } catch (const std::exception& e) {
    warn(fmt::format("Failed to update .gitignore: {}", e.what()));
  }
}

}  // namespace

void run_undeploy(UndeployOptions) {
  command_unavailable("undeploy");
}

std::optional<std::string> find_item_entry(const core::config::cache::FeatureEntries& features,
                                           std::string_view kind, std::string_view name) {
  const auto items = features.find(kind);
  if (items == features.end()) return std::nullopt;
  const auto entry = items->second.find(name);
  if (entry == items->second.end()) return std::nullopt;
  return entry->second.target;
}

std::vector<ItemEntry> item_entries(const core::config::cache::DeployCache& cache,
                                    std::string_view kind, std::string_view name) {
  std::vector<ItemEntry> found;
  for (const auto& [provider, features] : cache.providers) {
    if (auto target = find_item_entry(features, kind, name)) {
      found.push_back({provider, std::move(*target)});
    }
  }
  return found;
}

void remove_deployed_item(std::string_view kind, std::string_view name,
                          core::config::cache::DeployCache& cache,
                          const std::filesystem::path& root) {
  const auto matches = item_entries(cache, kind, name);
  if (matches.empty()) {
    warn(fmt::format("No deployed files found for '{}' — was it ever deployed?", name));
    return;
  }
  for (const auto& match : matches) {
    delete_deployed_file(match.target);
    core::config::cache::remove_entry(cache, match.provider, kind, name);
  }
  rebuild_region(cache, root);
}

}  // namespace fennowick::cli::undeploy
