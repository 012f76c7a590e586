/*
 * Removes or rewrites the files recorded in the workspace's deploy cache. `run_undeploy` locks the
 * workspace (except in a dry run), loads the cache records, builds a `Gate` bounded to the
 * workspace and `RemovalRules` whose callbacks ask a `Rerenderer`. It then prints a plan or, after
 * confirmation, handles each record, clears every record, saves the cache and removes the
 * `.gitignore` region. Each record passes `record_origin`, `refused` and `current_hash`, then
 * `judge_record` picks keep, remove or rewrite. `remove_deployed_item` runs the same chain for one
 * item across providers and rebuilds the region from the entries left.
 */
#include "cli/undeploy.hpp"

#include <fmt/format.h>
#include <prompt/error.hpp>
#include <prompt/frame.hpp>
#include <prompt/select.hpp>

#include "cli/workspace_arg.hpp"
#include "cli/workspace_lock.hpp"
#include "engine/edited_file.hpp"
#include "engine/merge_changes.hpp"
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

// Every warning of this file goes under its log target.
void warn(std::string_view text) {
  utils::logs::warning(LOG_TARGET, text);
}

void rebuild_region(const core::config::cache::DeployCache& cache, const utils::gate::Gate& gate) {
  // The region lists the targets still in the cache and is removed when none is left; a failure
  // only warns, as the files have already been handled.
  try {
    const auto targets = core::config::cache::target_paths(cache);
    if (targets.empty()) {
      utils::gitignore::remove_region(gate);
    } else {
      utils::gitignore::write_region(gate, targets);
    }
  } catch (const std::exception& e) {
    warn(fmt::format("Failed to update .gitignore: {}", e.what()));
  }
}

// `removed` counts deletions and rewrites alike; `skipped` counts every kept or unreachable file.
struct Counts {
  std::size_t removed = 0;
  std::size_t skipped = 0;
};

void remove_region_or_warn(const utils::gate::Gate& gate) {
  try {
    utils::gitignore::remove_region(gate);
  } catch (const std::exception& e) {
    warn(fmt::format("Failed to update .gitignore: {}", e.what()));
  }
}

// The file's content hash; absent (after the warning) when the file is gone, or is no file
// (a folder, a device) that a record could stand for.
std::optional<std::string> current_hash(const fs::path& target) {
  // A missing file yields absent, so its record counts as skipped and stays out of the plan.
  if (!utils::fs::exists(target)) {
    warn(fmt::format("already removed: {}", target.string()));
    return std::nullopt;
  }
  try {
    return utils::hash::sha256_file(target);
  } catch (const std::exception& e) {
    warn(fmt::format("Skipping {}: failed to hash it: {}", target.string(), e.what()));
    return std::nullopt;
  }
}

// Whether the user picks the second of two choices; a failed prompt picks the first.
bool second_chosen(std::string_view question, std::string_view first, std::string_view second) {
  try {
    const std::vector<prompt::Item> items{{"no", std::string(first), ""},
                                          {"yes", std::string(second), ""}};
    // "no" is passed as the default; a `prompt::Error`, such as an aborted prompt, counts as the
    // first choice, so the file is kept.
    return prompt::select(question, items, "no") == "yes";
  } catch (const prompt::Error&) {
    return false;
  }
}

// Keep verdicts carry no text.
Verdict keep_edited(const fs::path& target) {
  engine::edited_file::warn_undeploy_kept(LOG_TARGET, target.string());
  return {Verdict::Action::keep, {}};
}

Verdict keep_unknown_merge(const fs::path& target, std::string_view reason) {
  warn(fmt::format("Keeping {}: cannot tell what the deploy merged into it ({})", target.string(),
                   reason));
  return {Verdict::Action::keep, {}};
}

// A record that says the file held more than the rendering; an older record says nothing.
bool merged_into_other_content(const core::config::cache::CacheEntry& entry) {
  // A record without a `merge` field is treated as not merged.
  return entry.merge && *entry.merge != engine::deploy_report::MERGE_NONE;
}

// Only a file the deploy wrote as its own and that is unchanged goes without a rendering.
bool needs_rendering(const core::config::cache::CacheEntry& entry, bool unchanged) {
  // Only merge-format files can be re-rendered and unmerged. An unchanged file with `merge` ==
  // MERGE_NONE needs no rendering; an unchanged file whose record lacks `merge` still does.
  if (!utils::merge::merge_format(utils::path::from_utf8(entry.target))) return false;
  return !(unchanged && entry.merge == engine::deploy_report::MERGE_NONE);
}

// The verdict on a target the deploy may have merged into; none when the whole file is the
// deploy's as far as can be told, which the whole-file rule then judges.
std::optional<Verdict> judge_merge(const Record& record, const RemovalRules& rules) {
  const fs::path target = utils::path::from_utf8(record.entry.target);
  const bool merged = merged_into_other_content(record.entry);
  // Without a rendering callback the rendering has no text and gives "nothing to render with" as
  // its reason.
  const deploy::Rendering rendering =
      rules.rendering ? rules.rendering(record) : deploy::Rendering{{}, "nothing to render with"};
  // Without a rendering, a merged file is kept, since the deploy's part cannot be told apart; an
  // unmerged one falls to the whole-file rule.
  if (!rendering.text) {
    if (merged) return keep_unknown_merge(target, rendering.reason);
    return std::nullopt;
  }
  engine::unmerge::Remainder rest;
  // A read or unmerge failure is treated like a missing rendering.
  try {
    rest =
        engine::unmerge::remove_merged(target, utils::fs::read_to_string(target), *rendering.text);
  } catch (const std::exception& e) {
    if (merged) return keep_unknown_merge(target, e.what());
    return std::nullopt;
  }
  // An empty remainder means only the deploy's part was there, so the whole-file rule decides;
  // nothing removed means the rendering was not found, so the file counts as edited.
  if (rest.empty) return std::nullopt;
  if (rest.removed == 0) return keep_edited(target);
  utils::logs::info(
      LOG_TARGET,
      fmt::format("Removed what the deploy merged into {}; the rest stays", target.string()));
  return Verdict{Verdict::Action::rewrite, std::move(rest.text)};
}

// The verdict on a file whose record says what the deploy's merges changed in it: only those
// changes are taken back, and a file of the deploy's own goes once nothing else is left.
Verdict judge_recorded_merge(const Record& record, const std::string& merged, bool unchanged) {
  const fs::path target = utils::path::from_utf8(record.entry.target);
  // The deploy wrote this file as its own rather than merging into an existing one.
  const bool own = record.entry.merge == engine::deploy_report::MERGE_NONE;
  // An own, unchanged file goes whole without reading the recorded changes.
  if (own && unchanged) return {Verdict::Action::remove, {}};
  const std::optional<engine::merge_changes::Changes> changes =
      engine::merge_changes::from_text(merged);
  if (!changes) return keep_unknown_merge(target, "its record does not read");
  engine::unmerge::Remainder rest;
  try {
    rest = engine::unmerge::undo_changes(target, utils::fs::read_to_string(target), *changes);
  } catch (const std::exception& e) {
    return keep_unknown_merge(target, e.what());
  }
  // Only an own file is deleted when its remainder is empty; another file gets the remainder
  // written back.
  if (own && rest.empty) return {Verdict::Action::remove, {}};
  if (rest.removed == 0) return keep_edited(target);
  return Verdict{Verdict::Action::rewrite, std::move(rest.text)};
}

bool agreed_to_delete_edited(const fs::path& target, const RemovalRules& rules) {
  // `force` deletes without asking; a run that is not interactive and not forced keeps edited
  // files.
  return rules.force || (rules.interactive == Interactive::yes &&
                         second_chosen(fmt::format("{} was manually edited. Delete it anyway?",
                                                   utils::text::visible(target.string())),
                                       "No, keep it", "Yes, delete it"));
}

void delete_recorded_file(const fs::path& target, const RemovalRules& rules,
                          utils::gate::Origin origin) {
  const auto context = [&] { return fmt::format("failed to delete {}", target.string()); };
  // Both layers name the same step, so the report shows the line twice.
  with_context(context, [&] { with_context(context, [&] { rules.gate.remove(target, origin); }); });
  // One level of tidying up: rmdir removes the parent only when it is now empty.
  if (!target.parent_path().empty()) {
    // A failed removal of the parent is ignored, because the file itself is already deleted.
    try {
      rules.gate.remove_empty_folder(target.parent_path(), origin);
    } catch (const std::exception&) {
    }
  }
}

void rewrite_recorded_file(const fs::path& target, const std::string& text,
                           const RemovalRules& rules, utils::gate::Origin origin) {
  with_context([&] { return fmt::format("failed to write {}", target.string()); },
               [&] { rules.gate.write(target, text, origin); });
}

void print_plan(const std::vector<Record>& records, const RemovalRules& rules) {
  std::vector<UndeployEntry> plan;
  for (const Record& record : records) {
    const fs::path target = utils::path::from_utf8(record.entry.target);
    const auto origin = record_origin(record, rules);
    // The same origin and gate checks as the real run, so the plan lists only files the run would
    // reach.
    if (!origin || refused(target, *origin, rules)) continue;
    const auto hash = current_hash(target);
    if (!hash) continue;
    const bool edited = engine::edited_file::state_of(*hash, record.entry.hash) ==
                        engine::edited_file::State::edited;
    // Files that are not merged are listed whole, marked edited when their hash differs from the
    // record.
    if (!record.entry.merged || !utils::merge::merge_format(target)) {
      plan.push_back({target, edited});
      continue;
    }
    // A merged file shows what the run would do to it: delete it, take entries out, or keep it.
    const Verdict verdict = judge_record(record, *hash, rules);
    // Keep shows as edited, rewrite as entries-only, and remove as a plain unedited line.
    plan.push_back({target, verdict.action == Verdict::Action::keep,
                    verdict.action == Verdict::Action::rewrite});
  }
  ui::deploy::print_undeploy_plan(plan);
}

Counts remove_records(const std::vector<Record>& records, const RemovalRules& rules) {
  Counts counts;
  for (const Record& record : records) {
    // `apply_verdict` is true for both removal and rewrite.
    if (apply_verdict(record, rules)) {
      ++counts.removed;
    } else {
      ++counts.skipped;
    }
  }
  return counts;
}

// Where no user folder is known, no provider file is cached either.
fs::path user_template_cache() {
  const std::optional<fs::path> base = platform::user_config_dir();
  // Without a user config folder the cache path is empty.
  return base ? templates::cache::templates_dir(*base) : fs::path();
}

}  // namespace

std::optional<utils::gate::Origin> record_origin(const Record& record, const RemovalRules& rules) {
  const fs::path target = utils::path::from_utf8(record.entry.target);
  // Inside the workspace a record names a file of its own; outside, one that the
  // configuration still puts there, as a record on disk could name any file.
  std::error_code ec;
  // The `error_code` form keeps a failed `absolute` from throwing.
  const fs::path absolute = fs::absolute(target, ec).lexically_normal();
  // A target under the gate's root gets `Origin::outside` without asking the rerenderer.
  if (utils::path::relative_path(absolute, rules.gate.root())) return utils::gate::Origin::outside;
  const std::optional<utils::gate::Origin> origin =
      rules.origin_of ? rules.origin_of(record) : std::nullopt;
  // Only `Origin::user` is accepted from the callback; any other origin, or none, keeps the file
  // with a warning.
  if (origin == utils::gate::Origin::user) return origin;
  warn(
      fmt::format("Keeping {}: it lies outside the workspace and the configuration does not "
                  "deploy it there",
                  target.string()));
  return std::nullopt;
}

// True keeps the file. A missing folder is not a refusal: the file is then gone, and the hash step
// reports it.
bool refused(const fs::path& target, utils::gate::Origin origin, const RemovalRules& rules) {
  namespace gate = utils::gate;
  try {
    // The removal takes the entry itself; a merged file is rewritten where its links lead.
    rules.gate.resolve(target, origin, gate::Follow::no, gate::MakeFolders::no);
    if (utils::merge::merge_format(target))
      rules.gate.resolve_file(target, origin, gate::MakeFolders::no);
    return false;
  } catch (const gate::MissingFolder&) {
    return false;
  } catch (const gate::Refused& refusal) {
    warn(refusal.what());
    return true;
  }
}

// Runs origin, gate check, hash and verdict in order; any step that fails returns false, so the
// file is skipped. Delete and write errors throw with their context.
bool apply_verdict(const Record& record, const RemovalRules& rules) {
  const fs::path target = utils::path::from_utf8(record.entry.target);
  const std::optional<utils::gate::Origin> origin = record_origin(record, rules);
  if (!origin || refused(target, *origin, rules)) return false;
  const auto hash = current_hash(target);
  if (!hash) return false;
  const Verdict verdict = judge_record(record, *hash, rules);
  switch (verdict.action) {
    case Verdict::Action::keep:
      return false;
    case Verdict::Action::remove:
      delete_recorded_file(target, rules, *origin);
      return true;
    case Verdict::Action::rewrite:
      rewrite_recorded_file(target, verdict.text, rules, *origin);
      return true;
  }
  // Reached only by an action value outside the three cases.
  return false;
}

Verdict judge_record(const Record& record, const std::string& hash, const RemovalRules& rules) {
  const fs::path target = utils::path::from_utf8(record.entry.target);
  // Unchanged means the current hash matches the recorded one under `state_of`.
  const bool unchanged = engine::edited_file::state_of(hash, record.entry.hash) ==
                         engine::edited_file::State::unchanged;
  // A record can name any path; outside the workspace only the recorded content is ours.
  if (!unchanged && !utils::path::lies_inside(target, rules.gate.root()))
    return keep_edited(target);
  // Changes recorded in the cache take precedence over re-rendering.
  if (record.entry.merged && utils::merge::merge_format(target))
    return judge_recorded_merge(record, *record.entry.merged, unchanged);
  // Re-renders only when the record holds no changes; no verdict from it falls through to the
  // whole-file rule.
  if (needs_rendering(record.entry, unchanged)) {
    if (auto verdict = judge_merge(record, rules)) return *std::move(verdict);
  }
  // The whole-file rule: an unchanged file goes, an edited one goes only when forced or confirmed.
  if (unchanged || agreed_to_delete_edited(target, rules)) return {Verdict::Action::remove, {}};
  return keep_edited(target);
}

std::unique_ptr<deploy::Rerenderer> workspace_rerenderer(const utils::path::Workspace& workspace,
                                                         const utils::gate::Gate& gate,
                                                         const engine::sources::Sources& sources) {
  // The template cache path may be empty when no user config folder is known.
  return std::make_unique<deploy::Rerenderer>(workspace, user_template_cache(), gate, sources);
}

utils::gate::Bounds workspace_bounds(const fs::path& root) {
  const fs::path app = root / utils::path::APPLICATION_DIR_NAME;
  // The application folder is both the gate's own root and its only source tree; no single source
  // files are allowed.
  return {.root = root, .own_root = app, .source_trees = {app}, .source_files = {}};
}

void run_undeploy(UndeployOptions options) {
  // The workspace argument is set before `workspace_dir` reads it.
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
  const utils::gate::Gate gate(workspace_bounds(root));
  // With no records the region is removed even in a dry run, which then prints an empty plan.
  if (records.empty()) {
    remove_region_or_warn(gate);
    if (options.dry_run) return ui::deploy::print_undeploy_plan({});
    ui::deploy::print_nothing_to_undeploy(interactive);
    return;
  }
  const engine::sources::Sources sources(app);
  const auto rerenderer = workspace_rerenderer(workspace, gate, sources);
  // The callbacks capture `rerenderer` by reference, so `rules` must not be used after this
  // function returns.
  const RemovalRules rules{
      .force = options.force,
      .interactive = interactive,
      .rendering =
          [&](const Record& record) {
            return rerenderer->render(record.provider, record.feature, record.item,
                                      utils::path::from_utf8(record.entry.target));
          },
      .origin_of =
          [&](const Record& record) {
            return rerenderer->target_origin(record.provider, record.feature, record.item,
                                             utils::path::from_utf8(record.entry.target));
          },
      .gate = gate};
  if (options.dry_run) return print_plan(records, rules);
  // Only interactive runs without `force` ask first; other runs proceed straight away.
  if (interactive == Interactive::yes && !options.force &&
      !second_chosen(fmt::format("Remove {} deployed file(s)?", records.size()), "No", "Yes")) {
    prompt::outro_cancel("Undeploy cancelled.");
    return;
  }
  const Counts counts = remove_records(records, rules);
  // Kept files are no longer tracked: every record goes.
  cache.providers.clear();
  // The cache is saved only after every record was handled; a save error propagates with this
  // context.
  with_context("unable to save cache after undeploy",
               [&] { core::config::cache::save_cache(cache, app); });
  // The cache is now empty, so the region is removed rather than rebuilt.
  remove_region_or_warn(gate);
  ui::deploy::print_undeploy_summary(counts.removed, counts.skipped, interactive);
}

std::optional<std::string> find_item_entry(const core::config::cache::FeatureEntries& features,
                                           std::string_view kind, std::string_view name) {
  // Absent when the kind is unknown or the item has no entry under it.
  const auto items = features.find(kind);
  if (items == features.end()) return std::nullopt;
  const auto entry = items->second.find(name);
  if (entry == items->second.end()) return std::nullopt;
  return entry->second.target;
}

std::vector<ItemEntry> item_entries(const core::config::cache::DeployCache& cache,
                                    std::string_view kind, std::string_view name) {
  std::vector<ItemEntry> found;
  // One match per provider holding the item, in the cache's provider order.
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
    // Only existing merge-format files are re-rendered; each provider appears once in the map.
    if (!utils::merge::merge_format(target) || !utils::fs::exists(target)) continue;
    renderings.emplace(match.provider, rerenderer.render(match.provider, kind, name, target));
  }
  return renderings;
}

std::map<std::string, std::optional<utils::gate::Origin>> item_origins(
    const core::config::cache::DeployCache& cache, std::string_view kind, std::string_view name,
    deploy::Rerenderer& rerenderer) {
  std::map<std::string, std::optional<utils::gate::Origin>> origins;
  for (const ItemEntry& match : item_entries(cache, kind, name)) {
    // `emplace` keeps the first origin stored for a provider.
    origins.emplace(match.provider, rerenderer.target_origin(match.provider, kind, name,
                                                             utils::path::from_utf8(match.target)));
  }
  return origins;
}

void remove_deployed_item(std::string_view kind, std::string_view name,
                          core::config::cache::DeployCache& cache, const RemovalRules& rules) {
  const auto matches = item_entries(cache, kind, name);
  // Nothing is found, so the cache is left untouched.
  if (matches.empty()) {
    warn(fmt::format("No deployed files found for '{}' — was it ever deployed?", name));
    return;
  }
  for (const auto& match : matches) {
    // The entry exists, because `item_entries` found it in the same cache.
    const Record record{match.provider, std::string(kind), std::string(name),
                        *core::config::cache::get_entry(cache, match.provider, kind, name)};
    // A file already gone is no problem: the record goes all the same.
    try {
      const fs::path target = utils::path::from_utf8(match.target);
      const std::optional<utils::gate::Origin> origin = record_origin(record, rules);
      // Hashes only when an origin is known and the gate allows it; a throwing `sha256_file` is
      // caught below, so the record still goes.
      const auto hash = origin && !refused(target, *origin, rules)
                            ? utils::hash::sha256_file(target)
                            : std::nullopt;
      if (hash) {
        const Verdict verdict = judge_record(record, *hash, rules);
        // Unlike `apply_verdict`, the parent folder is not tidied and no context is added to
        // errors.
        if (verdict.action == Verdict::Action::remove) rules.gate.remove(target, *origin);
        if (verdict.action == Verdict::Action::rewrite)
          rules.gate.write(target, verdict.text, *origin);
      }
    } catch (const std::exception& e) {
      warn(fmt::format("Failed to delete deployed file {}: {}", match.target, e.what()));
    }
    // The cache entry is removed whatever the verdict, kept files included.
    core::config::cache::remove_entry(cache, match.provider, kind, name);
  }
  // The region is rebuilt from the entries that remain.
  rebuild_region(cache, rules.gate);
}

}  // namespace fennowick::cli::undeploy
