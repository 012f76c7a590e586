// Terminal views of the configuration for interactive runs.
#pragma once

#include <filesystem>

namespace fennowick::cli::ui::config {

/// Shows the effective configuration.
void show_app_config();
/// Shows `config.toml` (at `file`).
void show_global_config(const std::filesystem::path& file);
/// Shows `local.config.toml` (at `file`).
void show_local_config(const std::filesystem::path& file);

}  // namespace fennowick::cli::ui::config
