/*
 * Deploys one feature kind's work units. Each unit is skipped if another provider already claimed
 * its target, linked if link mode applies and the kind supports linking, and otherwise rendered
 * into its target. Rendering uses a variable context and an item context built from the item's own
 * text, plus any cached entry for the unit. Each outcome is recorded into the unit's piece report
 * and the shared cache. run_job runs the units through run_units with one OwnTexts shared by every
 * unit of the job. Each public entry point instantiates run_job for one kind.
 */
#include "cli/deploy_jobs.hpp"

#include <span>

#include <fmt/format.h>

#include "cli/deploy_kinds.hpp"
#include "cli/deploy_links.hpp"
#include "cli/deploy_own_text.hpp"
#include "cli/deploy_parallel.hpp"
#include "core/config/queries.hpp"
#include "templates/renderer.hpp"
#include "utils/dedup.hpp"
#include "utils/json.hpp"
#include "utils/logs.hpp"

namespace fennowick::cli::deploy {
namespace {

namespace fs = std::filesystem;
namespace renderer = templates::renderer;
using core::config::FeatureMode;
using core::config::cache::CacheEntry;

// A work unit carrying one item of the kind.
template <class Kind>
using Unit = DeployItem<typename Kind::Item>;

// The provider that lost the target path only counts the unit; a dry run lists it.
template <class Kind>
void skip_duplicate(const Unit<Kind>& unit, const DeployContext& ctx, DeployReport& report) {
  utils::logs::debug(LOG_TARGET, fmt::format("provider {} targets same file as {} — deduplicating",
                                             unit.provider, *unit.duplicate_of));
  // Counted even outside a dry run. Only the plan entry is dry-run only.
  ++report.skipped;
  if (!ctx.dry_run) return;
  report.plan.push_back(
      {unit.target, {utils::deploy_report::PlanAction::Skipped{*unit.duplicate_of}}});
}

std::optional<CacheEntry> cached_entry(const DeployContext& ctx, std::string_view provider,
                                       std::string_view kind, std::string_view key) {
  // Under --no-cache no unit sees a cached entry.
  if (ctx.no_cache) return std::nullopt;
  // The cache is shared by units running in parallel, so reads take its mutex.
  std::lock_guard lock(ctx.cache->mutex);
  const CacheEntry* entry = core::config::cache::get_entry(ctx.cache->cache, provider, kind, key);
  // The entry is copied while the lock is held, so the caller never reads the shared cache
  // unlocked.
  return entry ? std::optional<CacheEntry>(*entry) : std::nullopt;
}

// The provider's variables win over the configuration's, key by key.
Json var_context(const DeployContext& ctx, const core::config::FeatureSettings& settings) {
  // Stays empty when the settings carry no variables, so only the configuration's variables reach
  // var_context.
  std::optional<Json> provider_variables;
  if (settings.variables) {
    provider_variables = Json::object();
    for (const auto& [key, value] : *settings.variables)
      (*provider_variables)[key] = value;
  }
  return templates::variables::var_context(
      utils::json::merge_optional(ctx.variables, provider_variables));
}

// Template mode fills variables, `env` and `dir` into the item's own text first.
template <class Kind>
Json item_context(const typename Kind::Item& item, FeatureMode mode, const DeployContext& ctx,
                  const Json& var, OwnTexts<Kind>& own_texts) {
  // Outside template mode the item's context comes straight from the item, without rendering its
  // text.
  if (mode != FeatureMode::template_) return Kind::context(item);
  // Failures are wrapped twice: a rendering failure gets both messages, and a failure in read_back
  // or Kind::context gets only the outer one.
  return with_context("unable to render feature variables", [&] {
    const renderer::TemplateSource source = own_texts.source(item);
    const std::string rendered = with_context("unable to render feature content", [&] {
      return renderer::render(ctx.templater, source, var);
    });
    return Kind::context(own_texts.read_back(item, rendered));
  });
}

template <class Kind>
void deploy_unit(const Unit<Kind>& unit, const DeployContext& ctx, std::string_view kind,
                 LinkCapable link_capable, OwnTexts<Kind>& own_texts, DeployReport& report) {
  if (unit.duplicate_of) {
    skip_duplicate<Kind>(unit, ctx, report);
    return;
  }
  const std::optional<std::string_view> name = Kind::name(unit.item);
  // An unnamed item is keyed "_" in the cache and the report.
  const std::string key(name.value_or("_"));
  const FeatureMode mode = core::config::feature_mode(ctx.config, kind, name);
  // Only skills and agent-ignore files can be linked. For other kinds, link mode falls through to
  // rendering.
  if (mode == FeatureMode::link && link_capable == LinkCapable::yes) {
    if constexpr (std::is_same_v<Kind, kinds::Skill>) return link_skill(unit, ctx, report);
    if constexpr (std::is_same_v<Kind, kinds::AgentIgnore>)
      return link_agent_ignore(unit, ctx, report);
  }
  // Looked up under the same provider, kind and key that record_outcome stores under.
  const std::optional<CacheEntry> cached = cached_entry(ctx, unit.provider, kind, key);
  const fs::path& target = unit.target;
  const Json var = var_context(ctx, unit.settings);
  const Json item = item_context<Kind>(unit.item, mode, ctx, var, own_texts);
  FileOutcome outcome = renderer::render_to_target(
      ctx.templater, {.provider = unit.provider,
                      .template_setting = unit.settings.template_,
                      .target = target,
                      .var_context = var,
                      .item_context = item,
                      .cached = cached,
                      .force = ctx.force ? renderer::Force::yes : renderer::Force::no,
                      .dry_run = ctx.dry_run ? renderer::DryRun::yes : renderer::DryRun::no,
                      .application_dir = ctx.application_dir,
                      .templates = ctx.templates,
                      .policy = ctx.policy,
                      // Under --no-cache the cache on disk may still vouch for a target.
                      .new_files = ctx.no_cache ? nullptr : &ctx.new_files});
  // record_outcome receives the shared cache and dry_run along with the outcome, so it can update
  // both the cache and the piece's report.
  record_outcome(unit.provider, kind, key, std::move(outcome), *ctx.cache, ctx.dry_run, report);
}

template <class Kind>
DeployReport run_job(const std::vector<Unit<Kind>>& items, const DeployContext& ctx,
                     std::string_view kind, LinkCapable link_capable) {
  const std::span<const Unit<Kind>> units(items);
  // Built once from all the units and shared by every parallel piece of the job.
  OwnTexts<Kind> own_texts(units);
  // Units run in parallel pieces, but the merged report keeps the list's order.
  return run_units(units, [&](const Unit<Kind>& unit, DeployReport& report) {
    deploy_unit<Kind>(unit, ctx, kind, link_capable, own_texts, report);
  });
}

}  // namespace

DeployReport deploy_command_job(const std::vector<Unit<kinds::Command>>& items,
                                const DeployContext& ctx, std::string_view kind,
                                LinkCapable link_capable) {
  return run_job<kinds::Command>(items, ctx, kind, link_capable);
}

DeployReport deploy_skill_job(const std::vector<Unit<kinds::Skill>>& items,
                              const DeployContext& ctx, std::string_view kind,
                              LinkCapable link_capable) {
  return run_job<kinds::Skill>(items, ctx, kind, link_capable);
}

DeployReport deploy_mcp_job(const std::vector<Unit<kinds::Mcp>>& items, const DeployContext& ctx,
                            std::string_view kind, LinkCapable link_capable) {
  return run_job<kinds::Mcp>(items, ctx, kind, link_capable);
}

DeployReport deploy_instruction_job(const std::vector<Unit<kinds::Instruction>>& items,
                                    const DeployContext& ctx, std::string_view kind,
                                    LinkCapable link_capable) {
  return run_job<kinds::Instruction>(items, ctx, kind, link_capable);
}

DeployReport deploy_agent_ignore_job(const std::vector<Unit<kinds::AgentIgnore>>& items,
                                     const DeployContext& ctx, std::string_view kind,
                                     LinkCapable link_capable) {
  return run_job<kinds::AgentIgnore>(items, ctx, kind, link_capable);
}

}  // namespace fennowick::cli::deploy
