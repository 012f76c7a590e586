#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "cli/deploy/jobs.hpp"
#include "cli/deploy/kinds.hpp"
#include "cli/deploy/own_text.hpp"
#include "cli/deploy/parallel.hpp"
#include "core/config/queries.hpp"
#include "engine/staged_writes.hpp"
#include "templates/renderer.hpp"
#include "templates/variables.hpp"
#include "utils/error.hpp"
#include "utils/json.hpp"
#include "utils/logs.hpp"

namespace fennowick::cli::deploy {
namespace {

namespace fs = std::filesystem;
namespace renderer = templates::renderer;
using core::config::FeatureMode;
using core::config::cache::CacheEntry;

/// A work unit of the kind.
template <class Kind>
using Unit = DeployItem<typename Kind::Item>;

/// The unit's cache entry under the provider, kind and item key; absent with `no_cache` or
/// when there is none. Never fails.
std::optional<CacheEntry> cached_entry(const DeployContext& ctx, std::string_view provider,
                                       std::string_view kind, std::string_view key) {
  if (ctx.no_cache) return std::nullopt;
  std::lock_guard lock(ctx.cache->mutex);
  const CacheEntry* entry = core::config::cache::get_entry(ctx.cache->cache, provider, kind, key);
  return entry ? std::optional<CacheEntry>(*entry) : std::nullopt;
}

/// What every unit of one provider renders with, made once per job: its `var` context (the
/// provider's variables win over the configuration's, key by key), and the base context with
/// that merged over it, which the item's own text renders against.
struct ProviderContext {
  Json var;
  Json full;
};

/// The provider context of a provider with `settings`; throws what the templater's context
/// throws.
ProviderContext provider_context(const DeployContext& ctx,
                                 const core::config::FeatureSettings& settings) {
  std::optional<Json> provider_variables;
  if (settings.variables) {
    provider_variables = Json::object();
    for (const auto& [key, value] : *settings.variables)
      (*provider_variables)[key] = value;
  }
  Json var = templates::variables::var_context(
      utils::json::merge_optional(ctx.variables, provider_variables));
  Json full = renderer::full_context(ctx.templater, var);
  return {std::move(var), std::move(full)};
}

/// Provider contexts by provider name.
using ProviderContexts = std::map<std::string, ProviderContext, std::less<>>;

/// The context of every provider the units name; throws as `provider_context`.
template <class Kind>
ProviderContexts provider_contexts(std::span<const Unit<Kind>> units, const DeployContext& ctx) {
  ProviderContexts contexts;
  for (const Unit<Kind>& unit : units) {
    if (!contexts.contains(unit.provider))
      contexts.emplace(unit.provider, provider_context(ctx, unit.settings));
  }
  return contexts;
}

/// The provider that lost the target path only counts the unit; a dry run lists it. Never fails.
template <class Kind>
void skip_duplicate(const Unit<Kind>& unit, const DeployContext& ctx, DeployReport& report) {
  utils::logs::debug(LOG_TARGET, fmt::format("provider {} targets same file as {} — deduplicating",
                                             unit.provider, *unit.duplicate_of));
  ++report.skipped;
  if (!ctx.dry_run) return;
  report.plan.push_back(
      {unit.target, {engine::deploy_report::PlanAction::Skipped{*unit.duplicate_of}}});
}

/// The item's template context. Template mode fills variables, `env` and `dir` into the item's
/// own text first; throws "unable to render feature variables" above that rendering's error.
template <class Kind>
Json item_context(const typename Kind::Item& item, FeatureMode mode, const DeployContext& ctx,
                  const ProviderContext& provider, OwnTexts<Kind>& own_texts) {
  if (mode != FeatureMode::template_) return Kind::context(item);
  return with_context("unable to render feature variables", [&] {
    const renderer::TemplateSource source = own_texts.source(item);
    const std::string rendered = with_context("unable to render feature content", [&] {
      return renderer::render_in_context(ctx.templater, source, provider.full);
    });
    return Kind::context(own_texts.read_back(item, rendered));
  });
}

/// The file link mode would link the unit's target to, for the kinds that link: a link an
/// earlier deploy left there leads to it. None when it cannot be named. Never fails.
template <class Kind>
std::optional<fs::path> link_source(const Unit<Kind>& unit, const DeployContext& ctx) {
  if constexpr (Kind::LINKS) {
    try {
      return Kind::link_source(unit.item, ctx);
    } catch (const std::exception&) {
      return std::nullopt;
    }
  } else {
    return std::nullopt;
  }
}

/// Deploys one unit (skipped, linked or rendered) into `report`; throws the unit's error.
template <class Kind>
void deploy_unit(const Unit<Kind>& unit, const DeployContext& ctx, std::string_view kind,
                 const ProviderContexts& providers, OwnTexts<Kind>& own_texts,
                 DeployReport& report) {
  if (unit.duplicate_of) {
    skip_duplicate<Kind>(unit, ctx, report);
    return;
  }
  const std::optional<std::string_view> name = Kind::name(unit.item);
  const std::string key(name.value_or("_"));
  const FeatureMode mode = core::config::feature_mode(ctx.config, kind, name);
  if constexpr (Kind::LINKS) {
    if (mode == FeatureMode::link) return Kind::link(unit, ctx, report);
  }
  const std::optional<CacheEntry> cached = cached_entry(ctx, unit.provider, kind, key);
  const fs::path& target = unit.target;
  const ProviderContext& provider = providers.find(unit.provider)->second;
  const Json item = item_context<Kind>(unit.item, mode, ctx, provider, own_texts);
  const std::optional<fs::path> old_link_source = link_source<Kind>(unit, ctx);
  FileOutcome outcome = renderer::render_to_target(
      ctx.templater,
      {.provider = unit.provider,
       .template_setting = unit.settings.template_,
       .target = target,
       .var_context = provider.var,
       .item_context = item,
       .cached = cached,
       .force = ctx.force ? renderer::Force::yes : renderer::Force::no,
       .dry_run = ctx.dry_run ? renderer::DryRun::yes : renderer::DryRun::no,
       .sources = ctx.sources,
       .gate = ctx.gate,
       .origin = target_origin(unit.settings),
       .link_source = old_link_source,
       .templates = ctx.templates,
       .policy = ctx.policy,
       .staged = ctx.staged,
       // Under --no-cache the cache on disk may still vouch for a target.
       .new_file_lands = cached || ctx.no_cache ? engine::staged_writes::NewFileLands::at_commit
                                                : engine::staged_writes::NewFileLands::at_once});
  record_outcome(unit.provider, kind, key, std::move(outcome), *ctx.cache, ctx.dry_run, report);
}

/// The merged report of every unit in work-list order; throws the leftmost failing unit's error.
template <class Kind>
DeployReport deploy_job(const std::vector<Unit<Kind>>& items, const DeployContext& ctx) {
  const std::string_view kind = core::features::display_feature_kind(Kind::KIND);
  const std::span<const Unit<Kind>> units(items);
  const ProviderContexts providers = provider_contexts<Kind>(units, ctx);
  OwnTexts<Kind> own_texts(units);
  return run_units(units, [&](const Unit<Kind>& unit, DeployReport& report) {
    try {
      deploy_unit<Kind>(unit, ctx, kind, providers, own_texts, report);
    } catch (const std::exception& error) {
      refused_or_rethrow(error, report);
    }
  });
}

}  // namespace

template <class Kind>
std::string render_unit(const Unit<Kind>& unit, const DeployContext& ctx) {
  const std::string_view kind = core::features::display_feature_kind(Kind::KIND);
  const FeatureMode mode = core::config::feature_mode(ctx.config, kind, Kind::name(unit.item));
  const ProviderContext provider = provider_context(ctx, unit.settings);
  OwnTexts<Kind> own_texts(std::span<const Unit<Kind>>(&unit, 1));
  const Json item = item_context<Kind>(unit.item, mode, ctx, provider, own_texts);
  const std::optional<CacheEntry> no_record;
  const std::optional<fs::path> no_link;
  return renderer::render_provider_template(ctx.templater,
                                            {.provider = unit.provider,
                                             .template_setting = unit.settings.template_,
                                             .target = unit.target,
                                             .var_context = provider.var,
                                             .item_context = item,
                                             .cached = no_record,
                                             .force = renderer::Force::no,
                                             .dry_run = renderer::DryRun::yes,
                                             .sources = ctx.sources,
                                             .gate = ctx.gate,
                                             .origin = target_origin(unit.settings),
                                             .link_source = no_link,
                                             .templates = ctx.templates,
                                             .policy = ctx.policy,
                                             .staged = ctx.staged});
}

template std::string render_unit<kinds::Command>(const Unit<kinds::Command>&, const DeployContext&);
template std::string render_unit<kinds::Skill>(const Unit<kinds::Skill>&, const DeployContext&);
template std::string render_unit<kinds::Mcp>(const Unit<kinds::Mcp>&, const DeployContext&);
template std::string render_unit<kinds::Instruction>(const Unit<kinds::Instruction>&,
                                                     const DeployContext&);
template std::string render_unit<kinds::AgentIgnore>(const Unit<kinds::AgentIgnore>&,
                                                     const DeployContext&);

DeployReport deploy_command_job(const std::vector<Unit<kinds::Command>>& items,
                                const DeployContext& ctx) {
  return deploy_job<kinds::Command>(items, ctx);
}

DeployReport deploy_skill_job(const std::vector<Unit<kinds::Skill>>& items,
                              const DeployContext& ctx) {
  return deploy_job<kinds::Skill>(items, ctx);
}

DeployReport deploy_mcp_job(const std::vector<Unit<kinds::Mcp>>& items, const DeployContext& ctx) {
  return deploy_job<kinds::Mcp>(items, ctx);
}

DeployReport deploy_instruction_job(const std::vector<Unit<kinds::Instruction>>& items,
                                    const DeployContext& ctx) {
  return deploy_job<kinds::Instruction>(items, ctx);
}

DeployReport deploy_agent_ignore_job(const std::vector<Unit<kinds::AgentIgnore>>& items,
                                     const DeployContext& ctx) {
  return deploy_job<kinds::AgentIgnore>(items, ctx);
}

}  // namespace fennowick::cli::deploy
