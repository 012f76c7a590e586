#include "templates/provider_defaults.hpp"

#include <atomic>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/config/queries.hpp"
#include "core/config/settings_merge.hpp"
#include "core/config/toml_reader.hpp"
#include "templates/cache.hpp"
#include "templates/renderer.hpp"
#include "utils/error.hpp"
#include "utils/fs.hpp"
#include "utils/logs.hpp"
#include "utils/path.hpp"
#include "utils/task_pool.hpp"

namespace fennowick::templates::remote {
namespace {

namespace fs = std::filesystem;
using core::config::AppConfig;
using core::config::FeatureSettings;
using core::features::FeatureKind;
using template_store::Vouch;
using template_store::Vouches;
using utils::logs::MessageKind;

constexpr std::string_view LOG_TARGET = "fennowick::templates::remote";
constexpr std::string_view PROVIDER_FILE = "provider.toml";

// A message held back until every provider is done, so that messages come out in `targets`
// order and, within a provider, in kind order, whichever download ends first.
struct Note {
  MessageKind kind;
  std::string_view target;
  std::string text;
};

struct Notes {
  std::vector<Note> list;

  void warn(std::string text) {
    list.push_back({MessageKind::warning, LOG_TARGET, std::move(text)});
  }
  void emit() const {
    for (const Note& note : list)
      utils::logs::message(note.kind, note.target, note.text);
  }
};

// What one kind of one provider comes to.
struct KindOutcome {
  FeatureKind kind;
  // The user's settings for the kind, which win over the defaults.
  std::optional<FeatureSettings> user{};
  Notes notes{};
  // The merged settings to store; absent when the kind is skipped.
  std::optional<FeatureSettings> settings{};
  // The offline run's error, which ends the resolution here.
  std::optional<std::string> failure{};
  Vouches vouches{};
};

// One provider's resolution: planned on the resolving thread, filled by the downloads.
struct ProviderWork {
  explicit ProviderWork(std::string provider) : name(std::move(provider)) {}

  std::string name;
  // Null without a registry.
  const ProviderRegistryEntry* entry = nullptr;
  Notes notes;
  // The kinds whose settings need defaults, in kind order.
  std::vector<KindOutcome> kinds;
  // The provider's tasks still running: its provider file, then one per template.
  std::atomic<std::size_t> pending{0};
};

struct Run {
  const Resolution& resolution;
  utils::task_pool::TaskPool& pool;
  std::size_t total;
  std::mutex progress_mutex{};
  std::size_t done = 0;

  bool offline() const { return resolution.offline == Offline::yes; }
};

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

// The kinds of `provider` that need defaults, each with the user's settings.
std::vector<KindOutcome> kinds_needing_defaults(const AppConfig& config,
                                                std::string_view provider) {
  std::vector<KindOutcome> kinds;
  for (const auto kind : core::features::ALL_FEATURE_KINDS) {
    if (needs_defaults(config, provider, kind))
      kinds.push_back({.kind = kind, .user = user_settings(config, provider, kind)});
  }
  return kinds;
}

// Decides, before anything is fetched, which providers need their files.
std::deque<ProviderWork> plan(const AppConfig& config, const Registry* registry) {
  std::deque<ProviderWork> work;
  for (const std::string& name : config.targets) {
    ProviderWork& one = work.emplace_back(name);
    std::vector<KindOutcome> kinds = kinds_needing_defaults(config, name);
    if (registry) {
      const auto found = registry->providers.find(name);
      if (found == registry->providers.end()) {
        if (!kinds.empty())
          one.notes.warn(fmt::format("Provider '{}' not found in registry — skipping", name));
        continue;
      }
      one.entry = &found->second;
    }
    if (kinds.empty()) continue;
    // The name becomes a folder of the template cache.
    if (!utils::path::is_plain_component(name)) {
      one.notes.warn(fmt::format(
          "Provider '{}' is not a plain name, so it has no template cache — skipping", name));
      continue;
    }
    one.kinds = std::move(kinds);
  }
  return work;
}

// The text of the provider's `provider.toml`, absent (after a warning) when there is none.
std::optional<std::string> provider_file_text(const Run& run, ProviderWork& one) {
  const Resolution& r = run.resolution;
  if (run.offline() || one.entry == nullptr) {
    auto cached = cache::read_cached(r.cache_dir, one.name, PROVIDER_FILE, [&](std::string text) {
      one.notes.list.push_back({MessageKind::debug, cache::LOG_TARGET, std::move(text)});
    });
    if (!cached && run.offline()) {
      one.notes.warn(
          fmt::format("Provider '{}': no cached provider.toml found (run without --offline to "
                      "populate the cache) — skipping",
                      one.name));
    } else if (!cached) {
      one.notes.warn(fmt::format(
          "Provider '{}': registry unavailable and no cached provider.toml — skipping", one.name));
    }
    return cached;
  }
  try {
    return fetch_provider_file(
        one.name, PROVIDER_FILE, provider_file_url(one.entry->path, r.policy),
        one.entry->checksum(PROVIDER_FILE), r.cache_dir, r.refresh, r.policy);
  } catch (const std::exception& e) {
    one.notes.warn(
        fmt::format("Failed to fetch provider.toml for provider '{}': {}", one.name, e.what()));
    return std::nullopt;
  }
}

// Whether `target` renders to a path below the workspace root.
bool renders_inside(const TargetScope& scope, std::string_view target) {
  fs::path path;
  try {
    path = renderer::render_target_path(scope.templater, target,
                                        renderer::full_context(scope.templater, scope.variables));
  } catch (const std::exception&) {
    return false;
  }
  if (path.is_relative()) path = scope.current_dir / path;
  const std::optional<std::string> rest =
      utils::path::relative_path(path.lexically_normal(), scope.workspace_root.lexically_normal());
  return rest && !rest->empty();
}

// Whether what the defaults give the merged settings stays in bounds: a provider file may
// name its templates only by address, and may write only inside the workspace. Settings the
// user gave replace the defaults', so those are not looked at.
bool within_bounds(const TargetScope& scope, std::string_view provider, KindOutcome& out,
                   const FeatureSettings& defaults) {
  const std::string_view feature = core::features::display_feature_kind(out.kind);
  const bool user_template = out.user && out.user->template_;
  if (!user_template && defaults.template_ && !defaults.template_->starts_with("https://")) {
    out.notes.warn(fmt::format(
        "Provider '{}' feature '{}': template '{}' in provider.toml is not an https:// address "
        "— skipping",
        provider, feature, *defaults.template_));
    return false;
  }
  const bool user_target = out.user && out.user->target;
  if (!user_target && defaults.target && !renders_inside(scope, *defaults.target)) {
    out.notes.warn(fmt::format(
        "Provider '{}' feature '{}': target '{}' in provider.toml does not lead inside the "
        "workspace — skipping",
        provider, feature, *defaults.target));
    return false;
  }
  return true;
}

FeatureSettings merged_over(FeatureSettings defaults, const std::optional<FeatureSettings>& user) {
  defaults.target_from_provider = defaults.target.has_value();
  return user ? core::config::merge_feature_settings(defaults, *user) : std::move(defaults);
}

// Counts the end of one of the provider's tasks; the last one counts the provider as done.
void finish_task(Run& run, ProviderWork& one) {
  if (one.pending.fetch_sub(1) != 1) return;
  const Progress* progress = run.resolution.progress;
  std::lock_guard lock(run.progress_mutex);
  ++run.done;
  if (progress && progress->advance) progress->advance(run.done, run.total);
}

// Fetches the default template into the cache so that rendering reads the local copy; a
// template that fails the registry's checksum skips the kind.
void pre_warm(Run& run, const ProviderWork& one, KindOutcome& out, FeatureSettings defaults) {
  const Resolution& r = run.resolution;
  const std::string feature(core::features::display_feature_kind(out.kind));
  const std::string file = feature + ".hbs";
  const std::string address = *defaults.template_;
  const std::optional<std::string> checksum = one.entry ? one.entry->checksum(file) : std::nullopt;
  const auto warn = [&](const std::exception& e) {
    out.notes.warn(fmt::format("Failed to pre-warm .hbs cache for provider '{}' feature '{}': {}",
                               one.name, feature, e.what()));
  };
  try {
    fetch_provider_file(one.name, file, address, checksum, r.cache_dir, r.refresh, r.policy);
    defaults.template_ = cache::cache_path(r.cache_dir, one.name, file).string();
  } catch (const ChecksumMismatch& e) {
    warn(e);
    return;
  } catch (const std::exception& e) {
    // The job fetches the address itself, and checks it too.
    warn(e);
  }
  if (checksum) {
    out.vouches.emplace(address, Vouch{one.name, file, *checksum});
    if (*defaults.template_ != address)
      out.vouches.emplace(*defaults.template_, Vouch{one.name, file, *checksum});
  }
  out.settings = merged_over(std::move(defaults), out.user);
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

// The provider's defaults for `kind` in its parsed file, absent (after a warning) when it
// has none.
std::optional<FeatureSettings> defaults_in(const core::config::GlobalConfig& document,
                                           std::string_view provider, KindOutcome& out) {
  std::optional<FeatureSettings> defaults = own_defaults(document, provider, out.kind);
  if (!defaults) {
    out.notes.warn(fmt::format("Provider '{}' does not support the '{}' feature — skipping",
                               provider, core::features::display_feature_kind(out.kind)));
  }
  return defaults;
}

// Settles each kind from the provider's file; the templates download as tasks of their own.
void resolve_kinds(Run& run, ProviderWork& one, std::string_view text) {
  std::optional<core::config::GlobalConfig> document;
  std::string failure;
  try {
    document = core::config::parse_global_config(text);
  } catch (const std::exception& e) {
    failure = parse_failure(one.name, e);
  }
  for (KindOutcome& out : one.kinds) {
    if (!document && run.offline()) {
      out.failure = failure;
      return;
    }
    if (!document) {
      out.notes.warn(failure);
      continue;
    }
    std::optional<FeatureSettings> defaults = defaults_in(*document, one.name, out);
    if (!defaults || !within_bounds(run.resolution.scope, one.name, out, *defaults)) continue;
    if (!defaults->template_) {
      out.settings = merged_over(std::move(*defaults), out.user);
      continue;
    }
    one.pending.fetch_add(1);
    run.pool.submit([&run, &one, &out, defaults = std::move(*defaults)]() mutable {
      pre_warm(run, one, out, std::move(defaults));
      finish_task(run, one);
    });
  }
}

void resolve_provider(Run& run, ProviderWork& one) {
  one.pending.fetch_add(1);
  if (const std::optional<std::string> text = provider_file_text(run, one))
    resolve_kinds(run, one, *text);
  finish_task(run, one);
}

bool ends_offline(const ProviderWork& one) {
  return !one.kinds.empty() && one.kinds.front().failure.has_value();
}

// Reports and stores what every provider came to, in `targets` order.
Vouches report_and_store(AppConfig& config, const std::deque<ProviderWork>& work) {
  Vouches vouches;
  for (const ProviderWork& one : work) {
    one.notes.emit();
    for (const KindOutcome& out : one.kinds) {
      out.notes.emit();
      if (out.failure) throw Error(*out.failure);
      if (!out.settings) continue;
      if (!config.providers) config.providers.emplace();
      core::config::Features& features = (*config.providers)[one.name];
      core::config::settings_of(features, out.kind) = *out.settings;
      vouches.insert(out.vouches.begin(), out.vouches.end());
    }
  }
  return vouches;
}

}  // namespace

Vouches resolve_provider_defaults(AppConfig& config, const Resolution& resolution) {
  std::deque<ProviderWork> work = plan(config, resolution.registry);
  std::size_t total = 0;
  for (const ProviderWork& one : work)
    total += one.kinds.empty() ? 0 : 1;
  if (total > 0 && resolution.progress && resolution.progress->start)
    resolution.progress->start(total);
  {
    utils::task_pool::TaskPool pool(resolution.downloads);
    Run run{resolution, pool, total};
    for (ProviderWork& one : work) {
      if (one.kinds.empty()) continue;
      // Offline, provider files come from the cache: they are read here, in order, so that
      // nothing is fetched for the providers after one whose file ends the run.
      if (run.offline()) {
        resolve_provider(run, one);
        if (ends_offline(one)) break;
      } else {
        pool.submit([&run, &one] { resolve_provider(run, one); });
      }
    }
    pool.wait();
  }
  return report_and_store(config, work);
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
  // A provider file may name its templates only by address, as the deploy holds it to: any
  // other template of its own is never read.
  if (defaults->template_ && !defaults->template_->starts_with("https://"))
    defaults->template_.reset();
  // Where the pre-warm found the template, the deploy rendered the cached copy.
  if (defaults->template_) {
    const std::string file = std::string(core::features::display_feature_kind(kind)) + ".hbs";
    const auto cached = cache::cache_path(cache_dir, provider, file);
    if (utils::fs::exists(cached)) defaults->template_ = cached.string();
  }
  return merged_over(std::move(*defaults), user);
}

}  // namespace fennowick::templates::remote
