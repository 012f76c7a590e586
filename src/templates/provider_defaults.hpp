// Filling a workspace's provider settings from each provider's published defaults: the
// provider's `provider.toml` (from the registry or the template cache) gives whatever the
// user's settings leave out, and its templates are fetched into the cache ahead of rendering.
#pragma once

#include <filesystem>

#include "core/config/documents.hpp"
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

}  // namespace fennowick::templates::remote
