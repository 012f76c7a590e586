#include "cli/undeploy.hpp"

#include <iostream>

#include <fmt/format.h>
#include <prompt/error.hpp>
#include <prompt/frame.hpp>
#include <prompt/select.hpp>

#include "cli/ui/deploy.hpp"
#include "cli/workspace_arg.hpp"
#include "cli/workspace_lock.hpp"
#include "utils/error.hpp"
#include "utils/fs.hpp"
#include "utils/gitignore.hpp"
#include "utils/hash.hpp"
#include "utils/logs.hpp"
#include "utils/path.hpp"
#include "utils/term.hpp"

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

using ui::deploy::UndeployEntry;
using Record = std::pair<std::filesystem::path, std::string>;

struct Counts {
  std::size_t removed = 0;
  std::size_t skipped = 0;
};

void remove_region_or_warn(const std::filesystem::path& root) {
  try {
    utils::gitignore::remove_region(root);
  } catch (const std::exception& e) {
    warn(fmt::format("Failed to update .gitignore: {}", e.what()));
  }
}

bool metadata_readable(const std::filesystem::path& p) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::status(p, ec));
}

// The file's content hash; absent (after the warning) when the file is gone.
std::optional<std::string> current_hash(const std::filesystem::path& target) {
  std::optional<std::string> hash;
  if (metadata_readable(target)) {
    hash = with_context([&] { return fmt::format("failed to hash {}", target.string()); },
                        [&] { return utils::hash::sha256_file(target); });
  }
  if (!hash) warn(fmt::format("already removed: {}", target.string()));
  return hash;
}

// Whether the user picks the second of two choices; a failed prompt picks the first.
bool second_chosen(std::string_view question, std::string_view first, std::string_view second) {
  try {
    const std::vector<prompt::Item> items{{"no", std::string(first), ""},
                                          {"yes", std::string(second), ""}};
    return prompt::select(question, items, "no") == "yes";
  } catch (const prompt::Error&) {
    return false;
  }
}

void delete_recorded_file(const std::filesystem::path& target) {
  const auto context = [&] { return fmt::format("failed to delete {}", target.string()); };
  // Both layers name the same step, so the report shows the line twice.
  with_context(context, [&] { with_context(context, [&] { utils::fs::remove_file(target); }); });
  // One level of tidying up: rmdir removes the parent only when it is now empty.
  if (!target.parent_path().empty()) {
    try {
      utils::fs::remove_empty_dir(target.parent_path());
    } catch (const std::exception&) {
    }
  }
}

void print_plan(const std::vector<Record>& records) {
  std::vector<UndeployEntry> plan;
  for (const auto& [target, recorded] : records) {
    if (const auto hash = current_hash(target)) plan.push_back({target, *hash != recorded});
  }
  ui::deploy::print_undeploy_plan(plan);
}

Counts remove_records(const std::vector<Record>& records, const UndeployOptions& options,
                      ui::deploy::Interactive interactive) {
  Counts counts;
  for (const auto& [target, recorded] : records) {
    const auto hash = current_hash(target);
    if (!hash) {
      ++counts.skipped;
      continue;
    }
    const bool agreed =
        *hash == recorded || options.force ||
        (interactive == ui::deploy::Interactive::yes &&
         second_chosen(fmt::format("{} was manually edited. Delete it anyway?", target.string()),
                       "No, keep it", "Yes, delete it"));
    if (!agreed) {
      warn(fmt::format("skipping user-edited file: {}", target.string()));
      ++counts.skipped;
      continue;
    }
    delete_recorded_file(target);
    ++counts.removed;
  }
  return counts;
}

}  // namespace

void run_undeploy(UndeployOptions options) {
  workspace_arg::set_workspace(options.dir);
  const auto root = with_context("unable to get workspace directory",
                                 [] { return utils::path::workspace_dir(); });
  // A dry run only reads.
  const platform::FileLock lock =
      options.dry_run ? platform::FileLock{}
                      : workspace_lock::lock_workspace(utils::path::application_dir());
  auto cache = core::config::cache::load_cache();
  const std::vector<Record> records = core::config::cache::entries(cache);
  const auto interactive =
      utils::term::is_interactive() ? ui::deploy::Interactive::yes : ui::deploy::Interactive::no;
  if (records.empty()) {
    remove_region_or_warn(root);
    if (options.dry_run) return ui::deploy::print_undeploy_plan({});
    if (interactive == ui::deploy::Interactive::yes)
      std::cout << "Nothing to undeploy.\n" << std::flush;
    return;
  }
  if (options.dry_run) return print_plan(records);
  if (interactive == ui::deploy::Interactive::yes && !options.force &&
      !second_chosen(fmt::format("Remove {} deployed file(s)?", records.size()), "No", "Yes")) {
    prompt::outro_cancel("Undeploy cancelled.");
    std::cout << std::flush;
    return;
  }
  const Counts counts = remove_records(records, options, interactive);
  // Kept files are no longer tracked: every record goes.
  cache.providers.clear();
  with_context("unable to save cache after undeploy",
               [&] { core::config::cache::save_cache(cache); });
  remove_region_or_warn(root);
  ui::deploy::print_undeploy_summary(counts.removed, counts.skipped, interactive);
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
