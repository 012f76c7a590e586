/*
 * Renders recorded items again the way a deploy would, without writing or downloading. On first
 * use it loads the configuration into a State that owns the templater reference, configuration,
 * template store and staged writes, and builds a dry-run DeployContext pointing into them. render
 * and target_origin both look up the provider's settings through State's memo, then find the item
 * by key among the kind's loaded items. render produces the text through render_unit.
 * target_origin checks that the item still resolves to the given path. Failures become reasons or
 * an empty result, never exceptions.
 */
#include "cli/deploy/rerender.hpp"

#include <map>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "cli/deploy/context.hpp"
#include "cli/deploy/jobs.hpp"
#include "cli/deploy/kinds.hpp"
#include "core/config/loading.hpp"
#include "core/features/feature_kind.hpp"
#include "engine/staged_writes.hpp"
#include "templates/dedup_resolve.hpp"
#include "templates/provider_defaults.hpp"
#include "templates/remote.hpp"
#include "templates/renderer.hpp"
#include "templates/template_store.hpp"
#include "templates/variables.hpp"
#include "utils/json.hpp"

namespace fennowick::cli::deploy {

namespace fs = std::filesystem;
using core::features::FeatureKind;

namespace {

// The items of each kind, each kind loaded on first use: a run renders many records of one kind.
class LoadedItems {
 public:
  /// A load that fails is tried again by the next call, which fails the same way.
  template <class Kind>
  const std::vector<typename Kind::Item>& of(const DeployContext& ctx) {
    // std::get by type needs each Kind::Item to be a distinct type in the tuple, or this does not
    // compile.
    auto& slot = std::get<std::optional<std::vector<typename Kind::Item>>>(loaded_);
    if (!slot) slot = Kind::load(ctx);
    return *slot;
  }

 private:
  template <class... Kinds>
  using Loaded = std::tuple<std::optional<std::vector<typename Kinds::Item>>...>;
  // One optional vector per kind, empty until that kind is first asked for.
  Loaded<kinds::Command, kinds::Skill, kinds::Mcp, kinds::Instruction, kinds::AgentIgnore> loaded_;
};

}  // namespace

// What a deploy's jobs would render with, made once.
struct Rerenderer::State {
  // The constructor fills everything except variables and ctx. load sets those once this State
  // sits on the heap.
  State(const templates::variables::Templater& templater, core::config::AppConfig config,
        const utils::gate::Gate& gate, const engine::sources::Sources& sources)
      : templater(templater), config(std::move(config)), staged(gate), sources(sources) {}

  const templates::variables::Templater& templater;
  core::config::AppConfig config;
  templates::template_store::TemplateStore templates;
  engine::staged_writes::StagedWrites staged;
  const engine::sources::Sources& sources;
  // Kept here so ctx can refer to it. It is set in load before ctx is built.
  std::optional<Json> variables;
  // Optional because it refers to fields of this State. It is built only after the State exists,
  // and the unique_ptr keeps its address fixed, so those references stay valid.
  std::optional<DeployContext> ctx;

  LoadedItems items;

  /// The provider's settings for `kind` from the configuration and the template cache, looked
  /// up once for the many records of one provider; a lookup that throws is tried again.
  const std::optional<core::config::FeatureSettings>& settings(std::string_view provider,
                                                               FeatureKind kind,
                                                               const fs::path& template_cache) {
    // The provider text is copied into the key, so the map does not depend on the caller's string.
    std::pair<std::string, FeatureKind> key{provider, kind};
    if (const auto known = settings_of.find(key); known != settings_of.end()) return known->second;
    auto found =
        templates::remote::cached_provider_settings(config, provider, kind, template_cache);
    // An empty result is stored too, so a provider without settings is looked up only once. A
    // throw stores nothing, so the next call looks it up again.
    return settings_of.emplace(std::move(key), std::move(found)).first->second;
  }

 private:
  std::map<std::pair<std::string, FeatureKind>, std::optional<core::config::FeatureSettings>>
      settings_of;
};

namespace {

// The rendering of the kind's item `key` with `settings`; the reason when it cannot be made.
template <class Kind>
Rendering render_item(const DeployContext& ctx, LoadedItems& items, std::string_view provider,
                      const core::config::FeatureSettings& settings, std::string_view key,
                      const fs::path& target) {
  for (const auto& item : items.of<Kind>(ctx)) {
    // An item without a name matches the key "_", the same fallback deploy_unit uses when it
    // records a key.
    if (Kind::name(item).value_or("_") != key) continue;
    // No duplicate_of, so the unit is rendered as its own, with this provider's settings and the
    // caller's target.
    const DeployItem<typename Kind::Item> unit{std::string(provider), std::nullopt, settings, item,
                                               target};
    return {render_unit<Kind>(unit, ctx), {}};
  }
  // No item of this kind carries the key any more.
  return {std::nullopt, "its source is gone"};
}

Rendering render_kind(const DeployContext& ctx, LoadedItems& items, FeatureKind kind,
                      std::string_view provider, const core::config::FeatureSettings& settings,
                      std::string_view key, const fs::path& target) {
  switch (kind) {
    case FeatureKind::command:
      return render_item<kinds::Command>(ctx, items, provider, settings, key, target);
    case FeatureKind::skill:
      return render_item<kinds::Skill>(ctx, items, provider, settings, key, target);
    case FeatureKind::mcp:
      return render_item<kinds::Mcp>(ctx, items, provider, settings, key, target);
    case FeatureKind::instruction:
      return render_item<kinds::Instruction>(ctx, items, provider, settings, key, target);
    case FeatureKind::agent_ignore:
      return render_item<kinds::AgentIgnore>(ctx, items, provider, settings, key, target);
  }
  // Reached only for a value outside the listed enumerators.
  return {std::nullopt, "unknown feature kind"};
}

}  // namespace

// Nothing is loaded here. The configuration is read on the first render or target_origin.
Rerenderer::Rerenderer(utils::path::Workspace workspace, fs::path template_cache,
                       const utils::gate::Gate& gate, const engine::sources::Sources& sources)
    : workspace_(std::move(workspace)),
      template_cache_(std::move(template_cache)),
      gate_(gate),
      sources_(sources) {}

Rerenderer::~Rerenderer() = default;

namespace {

// Whether the kind's item `key` renders to `target` with `settings` now.
template <class Kind>
bool item_renders_to(const DeployContext& ctx, LoadedItems& items, std::string_view provider,
                     const core::config::FeatureSettings& settings, std::string_view key,
                     const fs::path& target) {
  for (const auto& item : items.of<Kind>(ctx)) {
    if (Kind::name(item).value_or("_") != key) continue;
    // The context a deploy would name the target with: the configuration's variables merged with
    // the item's name context.
    const Json context = templates::renderer::full_context(
        ctx.templater, utils::json::merge_optional(ctx.variables, Kind::name_context(item)));
    const fs::path rendered =
        utils::dedup::resolve_target_path(ctx.templater, provider, settings, context);
    // Both paths are made absolute and lexically normalized before comparing, so "./x/../y.md" and
    // "y.md" compare equal.
    std::error_code ec;
    return fs::absolute(rendered, ec).lexically_normal() ==
           fs::absolute(target, ec).lexically_normal();
  }
  // The item is gone, so it cannot render to the target.
  return false;
}

bool kind_renders_to(const DeployContext& ctx, LoadedItems& items, FeatureKind kind,
                     std::string_view provider, const core::config::FeatureSettings& settings,
                     std::string_view key, const fs::path& target) {
  switch (kind) {
    case FeatureKind::command:
      return item_renders_to<kinds::Command>(ctx, items, provider, settings, key, target);
    case FeatureKind::skill:
      return item_renders_to<kinds::Skill>(ctx, items, provider, settings, key, target);
    case FeatureKind::mcp:
      return item_renders_to<kinds::Mcp>(ctx, items, provider, settings, key, target);
    case FeatureKind::instruction:
      return item_renders_to<kinds::Instruction>(ctx, items, provider, settings, key, target);
    case FeatureKind::agent_ignore:
      return item_renders_to<kinds::AgentIgnore>(ctx, items, provider, settings, key, target);
  }
  return false;
}

}  // namespace

std::optional<utils::gate::Origin> Rerenderer::target_origin(std::string_view provider,
                                                             std::string_view kind,
                                                             std::string_view item,
                                                             const fs::path& target) {
  // Loads at most once. After a failure, load_failure_ is set and later calls return without
  // trying again.
  if (!state_ && !load_failure_) load();
  if (load_failure_) return std::nullopt;
  const std::optional<FeatureKind> feature = core::features::feature_kind_from_text(kind);
  if (!feature) return std::nullopt;
  try {
    const auto& settings = state_->settings(provider, *feature, template_cache_);
    // Without a target setting there is no path to compare against.
    if (!settings || !settings->target) return std::nullopt;
    // The origin is given only when the configuration still maps this item to this very target.
    if (!kind_renders_to(*state_->ctx, state_->items, *feature, provider, *settings, item, target))
      return std::nullopt;
    return deploy::target_origin(*settings);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// A configuration that does not load leaves every rendering with its reason.
void Rerenderer::load() {
  // Any exception from the templater, the configuration or the State leaves state_ empty and keeps
  // the reason.
  try {
    const auto& templater = templates::variables::init_templater(workspace_);
    state_ = std::make_unique<State>(
        templater,
        core::config::load_app_config(templates::renderer::named_renderer(templater), workspace_),
        gate_, sources_);
    state_->variables = variables_json(state_->config);
    // no_cache makes cached_entry return nothing and leaves new_files unset. dry_run passes
    // DryRun::yes to the renderer, and force stays off.
    state_->ctx.emplace(DeployContext{.variables = state_->variables,
                                      .config = state_->config,
                                      .templater = state_->templater,
                                      .cache = std::make_shared<SharedCache>(),
                                      .force = false,
                                      .no_cache = true,
                                      .dry_run = true,
                                      .application_dir = workspace_.application_dir,
                                      .templates = state_->templates,
                                      .policy = templates::remote::registry_policy(),
                                      .staged = state_->staged,
                                      .gate = gate_,
                                      .sources = state_->sources});
  } catch (const std::exception& e) {
    // Drops a State that was made before ctx failed, so state_ and load_failure_ are never both
    // set.
    state_.reset();
    load_failure_ = e.what();
  }
}

Rendering Rerenderer::render(std::string_view provider, std::string_view kind,
                             std::string_view item, const fs::path& target) {
  // Same lazy load as target_origin. Whichever of the two is called first pays for it.
  if (!state_ && !load_failure_) load();
  // Every render after a failed load gives that same load reason.
  if (load_failure_) return {std::nullopt, *load_failure_};
  const std::optional<FeatureKind> feature = core::features::feature_kind_from_text(kind);
  if (!feature) return {std::nullopt, fmt::format("'{}' is no feature kind", kind)};
  try {
    const auto& settings = state_->settings(provider, *feature, template_cache_);
    // A provider with no settings and one without a template give the same reason.
    if (!settings || !settings->template_) {
      return {std::nullopt, fmt::format("provider '{}' has no {} template", provider, kind)};
    }
    const std::string& setting = *settings->template_;
    // A template given as an address would have to be fetched, so it gets a reason here instead of
    // reaching render_kind.
    if (setting.starts_with("https://") || setting.starts_with("http://")) {
      return {std::nullopt, fmt::format("the template {} is not in the template cache", setting)};
    }
    // The item is looked up by key only now, so a missing item gives "its source is gone".
    return render_kind(*state_->ctx, state_->items, *feature, provider, *settings, item, target);
  } catch (const std::exception& e) {
    // Errors from the settings lookup, the item load or the rendering become the reason.
    return {std::nullopt, e.what()};
  }
}

}  // namespace fennowick::cli::deploy
