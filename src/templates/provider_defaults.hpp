// Filling a workspace's provider settings from each provider's published defaults: the
// provider's `provider.toml` (from the registry or the template cache) gives whatever the
// user's settings leave out, and its templates are fetched into the cache ahead of rendering.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "core/config/documents.hpp"
#include "core/features/feature_kind.hpp"
#include "templates/registry.hpp"
#include "templates/remote.hpp"

namespace fennowick::templates::remote {

/// Whether the run may reach the registry for provider files.
enum class Offline { no, yes };

/// Gives every targeted provider whose settings for an enabled kind lack a `target` (or,
/// except for skill and agent-ignore, a `template`) the defaults of its `provider.toml`,
/// with the user's settings merged over them; `registry` is null when the run is offline or
/// the registry could not be fetched. Problems with one provider or kind are warnings that
/// skip it. Throws "Failed to parse provider.toml for '{p}': {e}" only in an offline run.
void resolve_provider_defaults(core::config::AppConfig& config, const Registry* registry,
                               Offline offline, Refresh refresh,
                               const std::filesystem::path& cache_dir);

/// `resolve_provider_defaults` downloading under `policy`.
void resolve_provider_defaults(core::config::AppConfig& config, const Registry* registry,
                               Offline offline, Refresh refresh,
                               const std::filesystem::path& cache_dir, const FetchPolicy& policy);

/// The settings a deploy resolves for `provider` and `kind`, from local files alone: the
/// user's complete settings as they are, else the user's merged over the defaults of the
/// provider's cached `provider.toml`, whose template is then the cached copy when there is
/// one (else the address as written); an empty `cache_dir` stands for no cache. Absent when
/// neither gives settings. Never downloads and
/// reports nothing; throws "Failed to parse provider.toml for '{p}': {e}" when the cached file
/// does not parse.
std::optional<core::config::FeatureSettings> cached_provider_settings(
    const core::config::AppConfig& config, std::string_view provider,
    core::features::FeatureKind kind, const std::filesystem::path& cache_dir);

}  // namespace fennowick::templates::remote
