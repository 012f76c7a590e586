// The interactive editors of `config.toml` and `local.config.toml`
// (`cli::config::edit_global_config`, `edit_local_config`).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/config/documents.hpp"

namespace fennowick::cli::config_editor {

/// Applies a provider choice to a document's `targets` and `providers`.
/// Targets and provider entries the picker did not offer (the user's own
/// providers, ones the registry no longer lists) stay as they were. Offered
/// providers become targets when chosen, and keep their entry only when
/// chosen and holding at least one feature setting. A key left empty is
/// removed. Never fails.
void apply_provider_choice(std::optional<core::config::StringSet>& targets,
                           std::optional<core::config::Providers>& providers,
                           const std::vector<std::string>& offered,
                           const std::vector<std::string>& chosen);

}  // namespace fennowick::cli::config_editor
