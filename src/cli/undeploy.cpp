#include "cli/undeploy.hpp"

#include <iostream>

#include <fmt/format.h>
#include <prompt/error.hpp>
#include <prompt/frame.hpp>
#include <prompt/select.hpp>

#include "cli/workspace_arg.hpp"
#include "cli/workspace_lock.hpp"
#include "engine/unmerge.hpp"
#include "platform/platform.hpp"
#include "templates/cache.hpp"
#include "utils/error.hpp"
#include "utils/fs.hpp"
#include "utils/gitignore.hpp"
#include "utils/hash.hpp"
#include "utils/logs.hpp"
#include "utils/merge.hpp"
#include "utils/path.hpp"
#include "utils/term.hpp"
#include "utils/text.hpp"

namespace fennowick::cli::undeploy {
namespace {

namespace fs = std::filesystem;
using core::config::cache::Record;
using ui::deploy::Interactive;
using ui::deploy::UndeployEntry;

constexpr std::string_view LOG_TARGET = "fennowick::cli::undeploy";

void warn(std::string_view text) {
  utils::logs::warning(LOG_TARGET, text);
}

void rebuild_region(const core::config::cache::DeployCache& cache, const fs::path& root) {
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

struct Counts {
  std::size_t removed = 0;
  std::size_t skipped = 0;
};

void remove_region_or_warn(const fs::path& root) {
  try {
    utils::gitignore::remove_region(root);
  } catch (const std::exception& e) {
    warn(fmt::format("Failed to update .gitignore: {}", e.what()));
  }
}

// The file's content hash; absent (after the warning) when the file is gone.
std::optional<std::string> current_hash(const fs::path& target) {
  std::optional<std::string> hash;
  if (utils::fs::exists(target)) {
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

Verdict keep_edited(const fs::path& target) {
  warn(fmt::format("skipping user-edited file: {}", target.string()));
  return {Verdict::Action::keep, {}};
}

Verdict keep_unknown_merge(const fs::path& target, std::string_view reason) {
  warn(fmt::format("Keeping {}: cannot tell what the deploy merged into it ({})", target.string(),
                   reason));
  return {Verdict::Action::keep, {}};
}

// A record that says the file held more than the rendering; an older record says nothing.
bool merged_into_other_content(const core::config::cache::CacheEntry& entry) {
  return entry.merge && *entry.merge != engine::deploy_report::MERGE_NONE;
}

// Only a file the deploy wrote as its own and that is unchanged goes without a rendering.
bool needs_rendering(const core::config::cache::CacheEntry& entry, bool unchanged) {
  if (!utils::merge::merge_format(utils::path::from_utf8(entry.target))) return false;
  return !(unchanged && entry.merge == engine::deploy_report::MERGE_NONE);
}

// The verdict on a target the deploy may have merged into; none when the whole file is the
// deploy's as far as can be told, which the whole-file rule then judges.
std::optional<Verdict> judge_merge(const Record& record, const RemovalRules& rules) {
  const fs::path target = utils::path::from_utf8(record.entry.target);
  const bool merged = merged_into_other_content(record.entry);
  const deploy::Rendering rendering =
      rules.rendering ? rules.rendering(record) : deploy::Rendering{{}, "nothing to render with"};
  if (!rendering.text) {
    if (merged) return keep_unknown_merge(target, rendering.reason);
    return std::nullopt;
  }
  engine::unmerge::Remainder rest;
  try {
    rest =
        engine::unmerge::remove_merged(target, utils::fs::read_to_string(target), *rendering.text);
  } catch (const std::exception& e) {
    if (merged) return keep_unknown_merge(target, e.what());
    return std::nullopt;
  }
  if (rest.empty) return std::nullopt;
  if (rest.removed == 0) return keep_edited(target);
  utils::logs::info(
      LOG_TARGET,
      fmt::format("Removed what the deploy merged into {}; the rest stays", target.string()));
  return Verdict{Verdict::Action::rewrite, std::move(rest.text)};
}

bool agreed_to_delete_edited(const fs::path& target, const RemovalRules& rules) {
  return rules.force || (rules.interactive == Interactive::yes &&
                         second_chosen(fmt::format("{} was manually edited. Delete it anyway?",
                                                   utils::text::visible(target.string())),
                                       "No, keep it", "Yes, delete it"));
}

void delete_recorded_file(const fs::path& target) {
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

void rewrite_recorded_file(const fs::path& target, const std::string& text) {
  with_context([&] { return fmt::format("failed to write {}", target.string()); },
               [&] { utils::fs::write_file(target, text); });
}

void print_plan(const std::vector<Record>& records, const engine::sources::Sources& sources) {
  std::vector<UndeployEntry> plan;
  for (const Record& record : records) {
    const fs::path target = utils::path::from_utf8(record.entry.target);
    const auto hash = current_hash(target);
    if (hash && !leads_to_source(target, sources))
      plan.push_back({target, *hash != record.entry.hash});
  }
  ui::deploy::print_undeploy_plan(plan);
}

Counts remove_records(const std::vector<Record>& records, const RemovalRules& rules) {
  Counts counts;
  for (const Record& record : records) {
    const fs::path target = utils::path::from_utf8(record.entry.target);
    const auto hash = current_hash(target);
    if (!hash) {
      ++counts.skipped;
      continue;
    }
    const Verdict verdict = judge_record(record, *hash, rules);
    switch (verdict.action) {
      case Verdict::Action::keep:
        ++counts.skipped;
        continue;
      case Verdict::Action::remove:
        delete_recorded_file(target);
        break;
      case Verdict::Action::rewrite:
        rewrite_recorded_file(target, verdict.text);
        break;
    }
    ++counts.removed;
  }
  return counts;
}

// Where no user folder is known, no provider file is cached either.
fs::path user_template_cache() {
  const std::optional<fs::path> base = platform::user_config_dir();
  return base ? templates::cache::templates_dir(*base) : fs::path();
}

}  // namespace

Verdict judge_record(const Record& record, const std::string& hash, const RemovalRules& rules) {
  const fs::path target = utils::path::from_utf8(record.entry.target);
  if (leads_to_source(target, rules.sources)) return {Verdict::Action::keep, {}};
  const bool unchanged = hash == record.entry.hash;
  // A record can name any path; outside the workspace only the recorded content is ours.
  if (!unchanged && !utils::path::lies_inside(target, rules.root)) return keep_edited(target);
  if (needs_rendering(record.entry, unchanged)) {
    if (auto verdict = judge_merge(record, rules)) return *std::move(verdict);
  }
  if (unchanged || agreed_to_delete_edited(target, rules)) return {Verdict::Action::remove, {}};
  return keep_edited(target);
}

bool leads_to_source(const fs::path& target, const engine::sources::Sources& sources) {
  const auto source =
      with_context([&] { return fmt::format("failed to resolve {}", target.string()); },
                   [&]() -> std::optional<fs::path> {
                     fs::path changed = sources.real_entry(target);
                     if (!sources.contains(changed) && utils::merge::merge_format(target))
                       changed = sources.real_landing(target);
                     if (!sources.contains(changed)) return std::nullopt;
                     return changed;
                   });
  if (source) warn(engine::sources::leads_to_source(target, *source).what());
  return source.has_value();
}

std::unique_ptr<deploy::Rerenderer> workspace_rerenderer(const utils::path::Workspace& workspace,
                                                         const engine::sources::Sources& sources) {
  return std::make_unique<deploy::Rerenderer>(workspace, user_template_cache(), sources);
}

void run_undeploy(UndeployOptions options) {
  workspace_arg::set_workspace(options.dir);
  const auto root = with_context("unable to get workspace directory",
                                 [] { return utils::path::workspace_dir(); });
  const utils::path::Workspace workspace{root, root / utils::path::APPLICATION_DIR_NAME};
  const fs::path& app = workspace.application_dir;
  // A dry run only reads.
  const platform::FileLock lock =
      options.dry_run ? platform::FileLock{} : workspace_lock::lock_workspace(app);
  auto cache = core::config::cache::load_cache(app);
  const std::vector<Record> records = core::config::cache::records(cache);
  const auto interactive = utils::term::is_interactive() ? Interactive::yes : Interactive::no;
  if (records.empty()) {
    remove_region_or_warn(root);
    if (options.dry_run) return ui::deploy::print_undeploy_plan({});
    if (interactive == Interactive::yes) std::cout << "Nothing to undeploy.\n" << std::flush;
    return;
  }
  const engine::sources::Sources sources(app);
  if (options.dry_run) return print_plan(records, sources);
  if (interactive == Interactive::yes && !options.force &&
      !second_chosen(fmt::format("Remove {} deployed file(s)?", records.size()), "No", "Yes")) {
    prompt::outro_cancel("Undeploy cancelled.");
    std::cout << std::flush;
    return;
  }
  const auto rerenderer = workspace_rerenderer(workspace, sources);
  const RemovalRules rules{root, options.force, interactive,
                           [&](const Record& record) {
                             return rerenderer->render(record.provider, record.feature, record.item,
                                                       utils::path::from_utf8(record.entry.target));
                           },
                           sources};
  const Counts counts = remove_records(records, rules);
  // Kept files are no longer tracked: every record goes.
  cache.providers.clear();
  with_context("unable to save cache after undeploy",
               [&] { core::config::cache::save_cache(cache, app); });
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

std::map<std::string, deploy::Rendering> item_renderings(
    const core::config::cache::DeployCache& cache, std::string_view kind, std::string_view name,
    deploy::Rerenderer& rerenderer) {
  std::map<std::string, deploy::Rendering> renderings;
  for (const ItemEntry& match : item_entries(cache, kind, name)) {
    const std::filesystem::path target = utils::path::from_utf8(match.target);
    if (!utils::merge::merge_format(target) || !utils::fs::exists(target)) continue;
    renderings.emplace(match.provider, rerenderer.render(match.provider, kind, name, target));
  }
  return renderings;
}

void remove_deployed_item(std::string_view kind, std::string_view name,
                          core::config::cache::DeployCache& cache, const RemovalRules& rules) {
  const auto matches = item_entries(cache, kind, name);
  if (matches.empty()) {
    warn(fmt::format("No deployed files found for '{}' — was it ever deployed?", name));
    return;
  }
  for (const auto& match : matches) {
    const Record record{match.provider, std::string(kind), std::string(name),
                        *core::config::cache::get_entry(cache, match.provider, kind, name)};
    // A file already gone is no problem: the record goes all the same.
    try {
      const fs::path target = utils::path::from_utf8(match.target);
      if (const auto hash = utils::hash::sha256_file(target)) {
        const Verdict verdict = judge_record(record, *hash, rules);
        if (verdict.action == Verdict::Action::remove) utils::fs::remove_file(target);
        if (verdict.action == Verdict::Action::rewrite) utils::fs::write_file(target, verdict.text);
      }
    } catch (const std::exception& e) {
      warn(fmt::format("Failed to delete deployed file {}: {}", match.target, e.what()));
    }
    core::config::cache::remove_entry(cache, match.provider, kind, name);
  }
  rebuild_region(cache, rules.root);
}

}  // namespace fennowick::cli::undeploy
