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
#include "utils/json.hpp"
#include "utils/logs.hpp"
#include "utils/parallel.hpp"

namespace fennowick::cli::deploy {
namespace {

namespace features = core::features;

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
    candidates.push_back(
        {provider, utils::dedup::resolve_target_path(ctx.templater, provider, settings, context)});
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

// The kind's report, empty when it is off or no provider takes it; throws "unable to load
// {kind} feature" over the loader's error, or the job's error.
template <class Kind>
DeployReport run_kind(const DeployContext& ctx) {
  if (!core::config::is_feature_enabled(ctx.config, Kind::KIND)) return {};
  const std::string_view kind = features::display_feature_kind(Kind::KIND);
  const auto items = with_context([&] { return fmt::format("unable to load {} feature", kind); },
                                  [&] { return Kind::load(ctx); });
  const core::config::ProviderSettings providers =
      core::config::provider_targets(ctx.config, Kind::KIND);
  if (providers.empty()) return {};
  const auto units = all_units<Kind>(items, providers, ctx);
  return land_files(ctx, [&] { return Kind::job(units, ctx); });
}

}  // namespace

DeployReport deploy_features(const DeployContext& ctx) {
  DeployReport report;
  report = merge_reports(std::move(report), run_kind<kinds::Command>(ctx));
  report = merge_reports(std::move(report), run_kind<kinds::Skill>(ctx));
  report = merge_reports(std::move(report), run_kind<kinds::Mcp>(ctx));
  report = merge_reports(std::move(report), run_kind<kinds::Instruction>(ctx));
  report = merge_reports(std::move(report), run_kind<kinds::AgentIgnore>(ctx));
  return report;
}

}  // namespace fennowick::cli::deploy
