// Terminal views of the configuration for interactive runs.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "core/config/documents.hpp"
#include "utils/path.hpp"

namespace fennowick::cli::ui::config {

/// One note of a terminal view: its title and body.
struct Section {
  std::string title;
  std::string body;

  friend bool operator==(const Section&, const Section&) = default;
};

/// The section titles of one view: features, targets, providers, variables.
struct SectionTitles {
  std::string features;
  std::string targets;
  std::string providers;
  std::string variables;
};

/// The notes of a view, in order: the features (only when there are any),
/// the targets (or "(none configured)"), the provider names (only when there
/// are any) and the variable lines "{name} = {value}" (only when there are
/// any); lists sorted, one line per entry with its control characters shown
/// visibly. Never fails.
std::vector<Section> config_sections(const SectionTitles& titles,
                                     const core::config::StringSet* features,
                                     const std::optional<core::config::StringSet>& targets,
                                     const std::optional<core::config::Providers>& providers,
                                     const std::optional<core::config::StringMap>& variables);

/// Shows the effective configuration of `workspace`.
void show_app_config(const utils::path::Workspace& workspace);
/// Shows `config.toml` (at `file`).
void show_global_config(const std::filesystem::path& file);
/// Shows `local.config.toml` (at `file`).
void show_local_config(const std::filesystem::path& file);

}  // namespace fennowick::cli::ui::config
