// Filling a workspace's provider settings from each provider's published defaults: the
// provider's `provider.toml` (from the registry or the template cache) gives whatever the
// user's settings leave out, and its templates are fetched into the cache ahead of rendering.
// The providers are fetched side by side; what the run reports and stores comes out as a
// provider-by-provider run in `targets` order would give it.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/config/documents.hpp"
#include "core/features/feature_kind.hpp"
#include "templates/registry.hpp"
#include "templates/remote.hpp"
#include "templates/template_store.hpp"
#include "templates/variables.hpp"
#include "utils/json_fwd.hpp"

namespace fennowick::templates::remote {

/// Whether the run may reach the registry for provider files.
enum class Offline { no, yes };

/// Where the defaults of a provider file may write: each default `target`, rendered as the
/// deploy renders target paths and made absolute against `current_dir`, must lie below
/// `workspace_root`.
struct TargetScope {
  const variables::Templater& templater;
  /// The configuration's variables, which target paths render with.
  std::optional<Json> variables;
  std::filesystem::path workspace_root;
  std::filesystem::path current_dir;
};

/// How far the resolution is, for a progress display. Calls come one at a time.
struct Progress {
  /// Called on the resolving thread before any file is fetched, with the number of providers
  /// whose files are to be fetched; not called when there are none.
  std::function<void(std::size_t total)> start;
  /// Called from any thread as each of those providers is done.
  std::function<void(std::size_t done, std::size_t total)> advance;
};

/// At most this many downloads run at once by default: enough to fetch every template of
/// sixteen providers with all five kinds in one round trip, as a first deploy on a slow
/// network waits for the round trips, not for the bytes.
inline constexpr std::size_t MAX_DOWNLOADS = 80;

/// What a resolution works with.
struct Resolution {
  /// Null when the run is offline or the registry could not be fetched.
  const Registry* registry;
  Offline offline;
  Refresh refresh;
  const std::filesystem::path& cache_dir;
  const FetchPolicy& policy;
  const TargetScope& scope;
  /// The most downloads at once; 1 fetches one file after another.
  std::size_t downloads = MAX_DOWNLOADS;
  const Progress* progress = nullptr;
};

/// Gives every targeted provider whose settings for an enabled kind lack a `target` (or,
/// except for skill and agent-ignore, a `template`) the defaults of its `provider.toml`,
/// with the user's settings merged over them. Problems with one provider or kind are
/// warnings that skip it; so are defaults the user's settings do not replace whose template
/// is not an "https://" address or whose target does not render inside the workspace, and a
/// template that fails the registry's checksum. Returns the registry's checksums of the
/// template settings it stored, which rendering must check. Throws "Failed to parse
/// provider.toml for '{p}': {e}" only in an offline run, after the warnings of the providers
/// before `p`.
template_store::Vouches resolve_provider_defaults(core::config::AppConfig& config,
                                                  const Resolution& resolution);

/// The settings a deploy resolves for `provider` and `kind`, from local files alone: the
/// user's complete settings as they are, else the user's merged over the defaults of the
/// provider's cached `provider.toml`, whose template is then the cached copy when there is
/// one (else the address as written; a default template that is no https:// address is left
/// out); an empty `cache_dir` stands for no cache. Absent when
/// neither gives settings. Never downloads and
/// reports nothing; throws "Failed to parse provider.toml for '{p}': {e}" when the cached file
/// does not parse.
std::optional<core::config::FeatureSettings> cached_provider_settings(
    const core::config::AppConfig& config, std::string_view provider,
    core::features::FeatureKind kind, const std::filesystem::path& cache_dir);

}  // namespace fennowick::templates::remote
