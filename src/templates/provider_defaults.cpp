#include "templates/provider_defaults.hpp"

#include <optional>
#include <string>

#include <fmt/format.h>

#include "core/config/queries.hpp"
#include "core/config/settings_merge.hpp"
#include "core/config/toml_reader.hpp"
#include "templates/cache.hpp"
#include "utils/error.hpp"
#include "utils/fs.hpp"
#include "utils/logs.hpp"
#include "utils/path.hpp"

namespace fennowick::templates::remote {
namespace {

using core::config::AppConfig;
using core::config::FeatureSettings;
using core::features::FeatureKind;

constexpr std::string_view LOG_TARGET = "fennowick::templates::remote";
constexpr std::string_view PROVIDER_FILE = "provider.toml";

// What one provider's resolution works with; the registry entry is null without a registry.
struct Provider {
  const std::string& name;
  const ProviderRegistryEntry* entry;
};

struct Run {
  AppConfig& config;
  Offline offline;
  Refresh refresh;
  const std::filesystem::path& cache_dir;
  const FetchPolicy& policy;
};

void warn(std::string_view text) {
  utils::logs::warning(LOG_TARGET, text);
}

std::optional<FeatureSettings> user_settings(const AppConfig& config, std::string_view provider,
                                             FeatureKind kind) {
  if (!config.providers) return std::nullopt;
  const auto found = config.providers->find(provider);
  if (found == config.providers->end()) return std::nullopt;
  return core::config::feature_settings_for(found->second, kind);
}

// Skills and ignore files may be linked instead of rendered, so they need no template.
bool is_complete(const std::optional<FeatureSettings>& settings, FeatureKind kind) {
  const bool needs_template = kind != FeatureKind::skill && kind != FeatureKind::agent_ignore;
  return settings && settings->target && (!needs_template || settings->template_);
}

bool needs_defaults(const AppConfig& config, std::string_view provider, FeatureKind kind) {
  return core::config::is_feature_enabled(config, kind) &&
         !is_complete(user_settings(config, provider, kind), kind);
}

bool needs_resolution(const AppConfig& config, std::string_view provider) {
  for (const auto kind : core::features::ALL_FEATURE_KINDS) {
    if (needs_defaults(config, provider, kind)) return true;
  }
  return false;
}

// The provider's own entry of its `provider.toml` for `kind`.
std::optional<FeatureSettings> own_defaults(const core::config::GlobalConfig& document,
                                            std::string_view provider, FeatureKind kind) {
  if (!document.providers) return std::nullopt;
  const auto found = document.providers->find(provider);
  if (found == document.providers->end()) return std::nullopt;
  return core::config::feature_settings_for(found->second, kind);
}

std::string parse_failure(std::string_view provider, const std::exception& e) {
  return fmt::format("Failed to parse provider.toml for '{}': {}", provider, e.what());
}

// The text of the provider's `provider.toml`, absent (after a warning) when there is none.
std::optional<std::string> provider_file_text(const Run& run, const Provider& provider) {
  if (run.offline == Offline::yes || provider.entry == nullptr) {
    auto cached = cache::read_cached(run.cache_dir, provider.name, PROVIDER_FILE);
    if (!cached && run.offline == Offline::yes) {
      warn(
          fmt::format("Provider '{}': no cached provider.toml found (run without --offline to "
                      "populate the cache) — skipping",
                      provider.name));
    } else if (!cached) {
      warn(fmt::format("Provider '{}': registry unavailable and no cached provider.toml — skipping",
                       provider.name));
    }
    return cached;
  }
  try {
    return fetch_provider_file(
        provider.name, PROVIDER_FILE, provider_file_url(provider.entry->path, run.policy),
        provider.entry->checksum(PROVIDER_FILE), run.cache_dir, run.refresh, run.policy);
  } catch (const std::exception& e) {
    warn(fmt::format("Failed to fetch provider.toml for provider '{}': {}", provider.name,
                     e.what()));
    return std::nullopt;
  }
}

// The provider's defaults for `kind`, absent (after a warning) when the file does not parse
// or has none; a parse failure is an error when offline.
std::optional<FeatureSettings> defaults_for(const Run& run, const Provider& provider,
                                            std::string_view text, FeatureKind kind) {
  core::config::GlobalConfig document;
  try {
    document = core::config::parse_global_config(text);
  } catch (const std::exception& e) {
    const std::string message = parse_failure(provider.name, e);
    if (run.offline == Offline::yes) throw Error(message);
    warn(message);
    return std::nullopt;
  }
  std::optional<FeatureSettings> defaults = own_defaults(document, provider.name, kind);
  if (!defaults) {
    warn(fmt::format("Provider '{}' does not support the '{}' feature — skipping", provider.name,
                     core::features::display_feature_kind(kind)));
  }
  return defaults;
}

// Fetches the default template into the cache so that rendering reads the local copy.
void pre_warm(const Run& run, const Provider& provider, FeatureKind kind,
              FeatureSettings& defaults) {
  if (!defaults.template_) return;
  const std::string feature(core::features::display_feature_kind(kind));
  const std::string file = feature + ".hbs";
  const std::optional<std::string> checksum =
      provider.entry ? provider.entry->checksum(file) : std::nullopt;
  try {
    fetch_provider_file(provider.name, file, *defaults.template_, checksum, run.cache_dir,
                        run.refresh, run.policy);
    defaults.template_ = cache::cache_path(run.cache_dir, provider.name, file).string();
  } catch (const std::exception& e) {
    warn(fmt::format("Failed to pre-warm .hbs cache for provider '{}' feature '{}': {}",
                     provider.name, feature, e.what()));
  }
}

FeatureSettings merged_over(FeatureSettings defaults, const std::optional<FeatureSettings>& user) {
  return user ? core::config::merge_feature_settings(defaults, *user) : std::move(defaults);
}

void store(AppConfig& config, const std::string& provider, FeatureKind kind,
           FeatureSettings settings) {
  if (!config.providers) config.providers.emplace();
  core::config::Features& features = (*config.providers)[provider];
  const auto field = *core::config::features_field(core::features::features_key(kind));
  core::config::settings_of(features, field) = std::move(settings);
}

void resolve_kind(const Run& run, const Provider& provider, std::string_view text,
                  FeatureKind kind) {
  if (!needs_defaults(run.config, provider.name, kind)) return;
  auto defaults = defaults_for(run, provider, text, kind);
  if (!defaults) return;
  pre_warm(run, provider, kind, *defaults);
  const auto user = user_settings(run.config, provider.name, kind);
  store(run.config, provider.name, kind, merged_over(std::move(*defaults), user));
}

void resolve_provider(const Run& run, const Registry* registry, const std::string& name) {
  const ProviderRegistryEntry* entry = nullptr;
  if (registry) {
    const auto found = registry->providers.find(name);
    if (found == registry->providers.end()) {
      if (needs_resolution(run.config, name)) {
        warn(fmt::format("Provider '{}' not found in registry — skipping", name));
      }
      return;
    }
    entry = &found->second;
  }
  if (!needs_resolution(run.config, name)) return;
  // The name becomes a folder of the template cache.
  if (!utils::path::is_plain_component(name)) {
    warn(fmt::format("Provider '{}' is not a plain name, so it has no template cache — skipping",
                     name));
    return;
  }
  const Provider provider{name, entry};
  const auto text = provider_file_text(run, provider);
  if (!text) return;
  for (const auto kind : core::features::ALL_FEATURE_KINDS)
    resolve_kind(run, provider, *text, kind);
}

}  // namespace

void resolve_provider_defaults(AppConfig& config, const Registry* registry, Offline offline,
                               Refresh refresh, const std::filesystem::path& cache_dir) {
  resolve_provider_defaults(config, registry, offline, refresh, cache_dir, registry_policy());
}

void resolve_provider_defaults(AppConfig& config, const Registry* registry, Offline offline,
                               Refresh refresh, const std::filesystem::path& cache_dir,
                               const FetchPolicy& policy) {
  const Run run{config, offline, refresh, cache_dir, policy};
  for (const auto& name : config.targets)
    resolve_provider(run, registry, name);
}

std::optional<FeatureSettings> cached_provider_settings(const AppConfig& config,
                                                        std::string_view provider, FeatureKind kind,
                                                        const std::filesystem::path& cache_dir) {
  std::optional<FeatureSettings> user = user_settings(config, provider, kind);
  if (is_complete(user, kind)) return user;
  if (cache_dir.empty() || !utils::path::is_plain_component(provider)) return user;
  const auto text = cache::read_cached(cache_dir, provider, PROVIDER_FILE);
  if (!text) return user;
  core::config::GlobalConfig document;
  try {
    document = core::config::parse_global_config(*text);
  } catch (const std::exception& e) {
    throw Error(parse_failure(provider, e));
  }
  std::optional<FeatureSettings> defaults = own_defaults(document, provider, kind);
  if (!defaults) return user;
  // Where the pre-warm found the template, the deploy rendered the cached copy.
  if (defaults->template_) {
    const std::string file = std::string(core::features::display_feature_kind(kind)) + ".hbs";
    const auto cached = cache::cache_path(cache_dir, provider, file);
    if (utils::fs::exists(cached)) defaults->template_ = cached.string();
  }
  return merged_over(std::move(*defaults), user);
}

}  // namespace fennowick::templates::remote
