// `config`: plain and JSON views of the configuration, and its editors.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "cli/registry_source.hpp"
#include "core/config/documents.hpp"
#include "core/config/json_writer.hpp"
#include "utils/path.hpp"

namespace fennowick::cli::config {

using std::filesystem::path;

/// Which stored configuration file a view reads.
enum class ConfigFile { global, local };

/// The effective configuration of `workspace`: builds the templater and loads, checks and
/// merges both files. Throws "unable to initialise templater" or "unable to load application
/// config" over the cause.
core::config::AppConfig load_effective_config(const utils::path::Workspace& workspace);

/// The stored text of `file` (never rendered); absent when a local file is
/// missing. Throws "Global config not found at {p}" for a missing global
/// file, or "unable to read global config" / "unable to read local config"
/// over the read error.
std::optional<std::string> read_config_file(const path& file, ConfigFile which);

/// Whether `file` counts as missing: its metadata cannot be read.
bool is_missing(const path& file);

/// The line "No local config found at {p}" for a missing local file.
std::string missing_local_message(const path& file);

/// Prints the effective configuration of `workspace` as JSON.
void print_app_config_json(const utils::path::Workspace& workspace);
/// Prints the effective configuration of `workspace` as text.
void print_app_config_text(const utils::path::Workspace& workspace);
/// The lines of one provider feature in the plain view: nothing for absent
/// settings, else "    {feature}:" and its set template, target, disabled.
std::string print_feature_settings_text(
    std::string_view feature, const std::optional<core::config::FeatureSettings>& settings);
/// The plain view of `config` (what `print_app_config_text` prints). Never fails.
std::string app_config_text(const core::config::AppConfig& config);
/// The JSON view of `config`. Throws "unable to serialize config to JSON".
std::string app_config_json(const core::config::AppConfig& config);
/// Prints `config.toml` (at `file`) as JSON.
void print_global_config_json(const path& file);
/// Prints `config.toml` (at `file`) as text.
void print_global_config_text(const path& file);
/// Prints `local.config.toml` (at `file`) as JSON.
void print_local_config_json(const path& file);
/// Prints `local.config.toml` (at `file`) as text.
void print_local_config_text(const path& file);
/// Removes `schema` from `object` by moving its last entry into that place;
/// the other entries keep their order. Never fails.
void remove_schema_key(Json& object);

/// Edits `config.toml` interactively (see config_editor.cpp).
void edit_global_config(const path& file);
/// `edit_global_config` with the provider picker reading `source`.
void edit_global_config(const path& file, const RegistrySource& source);
/// Edits `local.config.toml` interactively.
void edit_local_config(const path& file);
/// `edit_local_config` with the provider picker reading `source`.
void edit_local_config(const path& file, const RegistrySource& source);

}  // namespace fennowick::cli::config
