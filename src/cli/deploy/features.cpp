#include "cli/deploy/features.hpp"

#include <algorithm>
#include <functional>
#include <span>

#include <fmt/format.h>

#include "cli/deploy/kinds.hpp"
#include "core/config/queries.hpp"
#include "engine/edited_file.hpp"
#include "templates/dedup_resolve.hpp"
#include "templates/renderer.hpp"
#include "utils/dedup.hpp"
#include "utils/fs.hpp"
#include "utils/json.hpp"
#include "utils/logs.hpp"
#include "utils/parallel.hpp"
#include "utils/path.hpp"

namespace fennowick::cli::deploy {
namespace {

namespace features = core::features;
namespace fs = std::filesystem;

// A name too long to write (an item's name with the extension its target adds) would fail the
// whole deploy part way: the unit is skipped with a warning instead. Never fails.
bool holds_overlong_name(const fs::path& target, std::string_view provider) {
  const std::optional<fs::path> overlong =
      utils::path::overlong_component(target, utils::fs::MAX_WRITTEN_NAME);
  if (!overlong) return false;
  utils::logs::warning(
      LOG_TARGET,
      fmt::format("Skipping {} for provider {}: the name '{}' is too long to write "
                  "({} bytes; at most {} for a file, {} for a folder)",
                  target.string(), provider, overlong->string(), overlong->native().size(),
                  utils::fs::MAX_WRITTEN_NAME, utils::path::MAX_FILE_NAME));
  return true;
}

// The work units of one item: per target path, the winner first, then the losers.
template <class Kind>
std::vector<DeployItem<typename Kind::Item>> item_units(
    const typename Kind::Item& item, const core::config::ProviderSettings& providers,
    const DeployContext& ctx) {
  std::vector<DeployItem<typename Kind::Item>> units;
  // One context for every provider's path: the base context is merged in once per item.
  const Json context = templates::renderer::full_context(
      ctx.templater, utils::json::merge_optional(ctx.variables, Kind::name_context(item)));
  std::vector<utils::dedup::DedupCandidate> candidates;
  for (const auto& [provider, settings] : providers) {
    fs::path target = utils::dedup::resolve_target_path(ctx.templater, provider, settings, context);
    if (holds_overlong_name(target, provider)) continue;
    candidates.push_back({provider, std::move(target)});
  }
  // Paths of one group are the same target but may be spelt differently: each unit keeps its
  // own provider's.
  const auto target_of = [&](const std::string& provider) {
    return std::find_if(candidates.begin(), candidates.end(),
                        [&](const auto& candidate) { return candidate.provider == provider; })
        ->target;
  };
  for (const utils::dedup::DedupGroup& group : utils::dedup::dedup_targets(candidates)) {
    units.push_back({group.winner, std::nullopt, providers.find(group.winner)->second, item,
                     target_of(group.winner)});
    for (const std::string& loser : group.losers)
      units.push_back({loser, group.winner, providers.find(loser)->second, item, target_of(loser)});
  }
  return units;
}

// Every item's units in item order; the target paths are rendered on every core.
template <class Kind>
std::vector<DeployItem<typename Kind::Item>> all_units(
    const std::vector<typename Kind::Item>& items, const core::config::ProviderSettings& providers,
    const DeployContext& ctx) {
  using Units = std::vector<DeployItem<typename Kind::Item>>;
  std::vector<Units> per_item = utils::parallel::map_each<Units>(
      std::span(items),
      [&](const typename Kind::Item& item) { return item_units<Kind>(item, providers, ctx); });
  Units units;
  for (Units& one : per_item) {
    for (auto& unit : one)
      units.push_back(std::move(unit));
  }
  return units;
}

// Lands the job's files; a file that changed since its merge read it is left alone with the
// edited-file warning, and counts as skipped instead of written.
void commit_files(const DeployContext& ctx, DeployReport& report) {
  for (const std::string& file : ctx.staged.commit()) {
    engine::edited_file::warn_deploy_kept(templates::renderer::LOG_TARGET, file);
    if (report.written > 0) --report.written;
    ++report.skipped;
  }
}

// A job's files land on the disk when it ends, also when it failed part way: what it wrote
// stays written, as the files of the kinds before it do. The job's own error is the one told.
DeployReport land_files(const DeployContext& ctx, const std::function<DeployReport()>& job) {
  DeployReport report;
  try {
    report = job();
  } catch (...) {
    try {
      commit_files(ctx, report);
    } catch (const std::exception& error) {
      utils::logs::debug(
          LOG_TARGET, fmt::format("landing the failed job's files failed too: {}", error.what()));
    }
    throw;
  }
  commit_files(ctx, report);
  return report;
}

// A kind's items and the providers that take it; no providers when it is off or none takes it.
template <class Kind>
struct KindSources {
  std::vector<typename Kind::Item> items;
  core::config::ProviderSettings providers;
};

// Throws "unable to load {kind} feature" over the loader's error.
template <class Kind>
KindSources<Kind> load_kind(const DeployContext& ctx) {
  if (!core::config::is_feature_enabled(ctx.config, Kind::KIND)) return {};
  const std::string_view kind = features::display_feature_kind(Kind::KIND);
  auto items = with_context([&] { return fmt::format("unable to load {} feature", kind); },
                            [&] { return Kind::load(ctx); });
  return {std::move(items), core::config::provider_targets(ctx.config, Kind::KIND)};
}

// Whether deploying the kind makes a link: a provider takes it and an item is in link mode.
template <class Kind>
bool makes_links(const KindSources<Kind>& sources, const DeployContext& ctx) {
  if (sources.providers.empty() || ctx.dry_run) return false;
  const std::string_view kind = features::display_feature_kind(Kind::KIND);
  return std::any_of(sources.items.begin(), sources.items.end(), [&](const auto& item) {
    return core::config::feature_mode(ctx.config, kind, Kind::name(item)) ==
           core::config::FeatureMode::link;
  });
}

// The kind's report, empty when no provider takes it; throws the job's error.
template <class Kind>
DeployReport run_kind(const KindSources<Kind>& sources, const DeployContext& ctx) {
  if (sources.providers.empty()) return {};
  const auto units = all_units<Kind>(sources.items, sources.providers, ctx);
  return land_files(ctx, [&] { return Kind::job(units, ctx); });
}

}  // namespace

DeployReport deploy_features(const DeployContext& ctx, const LinkProbe& link_probe) {
  // The kinds that may link are read first, so that a run without the privilege to link
  // fails before the first file is written.
  const auto skills = load_kind<kinds::Skill>(ctx);
  const auto ignore = load_kind<kinds::AgentIgnore>(ctx);
  std::vector<std::string_view> linking;
  if (makes_links(skills, ctx)) {
    linking.push_back(features::display_feature_kind(kinds::Skill::KIND));
  }
  if (makes_links(ignore, ctx)) {
    linking.push_back(features::display_feature_kind(kinds::AgentIgnore::KIND));
  }
  require_link_privilege(linking, link_probe);
  DeployReport report;
  report = merge_reports(std::move(report), run_kind(load_kind<kinds::Command>(ctx), ctx));
  report = merge_reports(std::move(report), run_kind(skills, ctx));
  report = merge_reports(std::move(report), run_kind(load_kind<kinds::Mcp>(ctx), ctx));
  report = merge_reports(std::move(report), run_kind(load_kind<kinds::Instruction>(ctx), ctx));
  report = merge_reports(std::move(report), run_kind(ignore, ctx));
  return report;
}

}  // namespace fennowick::cli::deploy
