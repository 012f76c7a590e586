#include "cli/deploy/features.hpp"

#include <algorithm>
#include <functional>
#include <span>

#include <fmt/format.h>

#include "cli/deploy/jobs.hpp"
#include "cli/deploy/kinds.hpp"
#include "core/config/queries.hpp"
#include "templates/renderer.hpp"
#include "utils/dedup.hpp"
#include "utils/fs.hpp"
#include "utils/json.hpp"
#include "utils/logs.hpp"
#include "utils/parallel.hpp"
#include "utils/path.hpp"

namespace fennowick::cli::deploy {
namespace {

namespace fs = std::filesystem;
namespace features = core::features;
using features::FeatureKind;

/// One kind's loader and job.
template <class Kind>
struct KindRun {
  FeatureKind kind;
  std::vector<typename Kind::Item> (*load)(const DeployContext&);
  DeployReport (*job)(const std::vector<DeployItem<typename Kind::Item>>&, const DeployContext&,
                      std::string_view, LinkCapable);
  LinkCapable link_capable;
};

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
    candidates.push_back({provider, utils::dedup::resolve_target_path_in_context(
                                        ctx.templater, provider, settings, context)});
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
    utils::logs::warning(templates::renderer::LOG_TARGET,
                         fmt::format("Target file {} was manually edited; skipping", file));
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
    } catch (const std::exception&) {
    }
    throw;
  }
  commit_files(ctx, report);
  return report;
}

template <class Kind>
DeployReport run_kind(const KindRun<Kind>& run, const DeployContext& ctx) {
  if (!core::config::is_feature_enabled(ctx.config, run.kind)) return {};
  const std::string_view kind = features::display_feature_kind(run.kind);
  const auto items = with_context([&] { return fmt::format("unable to load {} feature", kind); },
                                  [&] { return run.load(ctx); });
  const core::config::ProviderSettings providers =
      core::config::provider_targets(ctx.config, run.kind);
  if (providers.empty()) return {};
  const auto units = all_units<Kind>(items, providers, ctx);
  return land_files(ctx, [&] { return run.job(units, ctx, kind, run.link_capable); });
}

std::vector<features::command::SlashCommand> load_commands(const DeployContext& ctx) {
  return features::command::load_commands(
      utils::path::require_dir(ctx.application_dir / "commands"));
}

std::vector<features::skill::Skill> load_skills(const DeployContext& ctx) {
  return features::skill::load_skills(utils::path::require_dir(ctx.application_dir / "skills"));
}

std::vector<features::mcp::McpFeature> load_mcp(const DeployContext& ctx) {
  return load_mcp_source(ctx.application_dir);
}

std::vector<std::string> load_instruction(const DeployContext& ctx) {
  return features::instruction::load_instruction(ctx.application_dir);
}

std::vector<features::ignore::Patterns> load_ignore(const DeployContext& ctx) {
  return features::ignore::load_ignore_patterns(ctx.application_dir);
}

}  // namespace

DeployReport deploy_features(const DeployContext& ctx) {
  DeployReport report;
  report = merge_reports(
      std::move(report),
      run_kind<kinds::Command>(
          {FeatureKind::command, load_commands, deploy_command_job, LinkCapable::no}, ctx));
  report = merge_reports(
      std::move(report),
      run_kind<kinds::Skill>({FeatureKind::skill, load_skills, deploy_skill_job, LinkCapable::yes},
                             ctx));
  report = merge_reports(
      std::move(report),
      run_kind<kinds::Mcp>({FeatureKind::mcp, load_mcp, deploy_mcp_job, LinkCapable::no}, ctx));
  report = merge_reports(std::move(report),
                         run_kind<kinds::Instruction>({FeatureKind::instruction, load_instruction,
                                                       deploy_instruction_job, LinkCapable::no},
                                                      ctx));
  report = merge_reports(std::move(report),
                         run_kind<kinds::AgentIgnore>({FeatureKind::agent_ignore, load_ignore,
                                                       deploy_agent_ignore_job, LinkCapable::yes},
                                                      ctx));
  return report;
}

std::vector<features::mcp::McpFeature> load_mcp_source(const fs::path& application_dir) {
  const std::string text = with_context("failed to read MCP config file", [&] {
    return utils::fs::read_to_string(application_dir / "mcp.jsonc");
  });
  std::vector<features::mcp::McpFeature> items;
  items.push_back(features::mcp::parse_mcp_feature(text));
  return items;
}

}  // namespace fennowick::cli::deploy
