// `config`: plain and JSON views of the configuration, and its editors.
#pragma once

#include <filesystem>

namespace fennowick::cli::config {

using std::filesystem::path;

/// Prints the effective configuration as JSON.
void print_app_config_json();
/// Prints the effective configuration as text.
void print_app_config_text();
/// Prints `config.toml` (at `file`) as JSON.
void print_global_config_json(const path& file);
/// Prints `config.toml` (at `file`) as text.
void print_global_config_text(const path& file);
/// Prints `local.config.toml` (at `file`) as JSON.
void print_local_config_json(const path& file);
/// Prints `local.config.toml` (at `file`) as text.
void print_local_config_text(const path& file);
/// Edits `config.toml` interactively.
void edit_global_config(const path& file);
/// Edits `local.config.toml` interactively.
void edit_local_config(const path& file);

}  // namespace fennowick::cli::config
