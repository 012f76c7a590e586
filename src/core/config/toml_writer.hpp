// Writing the configuration documents as TOML text.
#pragma once

#include <string>
#include <string_view>

#include <toml++/toml.h>

#include "core/config/documents.hpp"

namespace fennowick::core::config {

/// The TOML text of `config`, keys in the order `schema`, `features`,
/// `targets`, `providers`, `variables`, `feature-maps` (inside a settings
/// table `template`, `target`, `disabled`, `variables`, `hash`): `features`
/// always (empty as `[]`), every other key only when present. Throws "unable to serialize
/// configuration to TOML" over the writer's error.
std::string config_to_toml(const GlobalConfig& config);

/// The TOML text of `config`, each key only when present; an empty document
/// gives empty text. Fails like the `GlobalConfig` overload.
std::string config_to_toml(const LocalConfig& config);

/// Adds `providers` to `table`: one table per provider holding its present
/// settings. Never fails.
void write_providers_toml(toml::table& table, const Providers& providers);

/// Adds `key` to `table` as a table of string values. Never fails.
void write_variables_toml(toml::table& table, std::string_view key, const StringMap& variables);

/// Adds `feature-maps` to `table`: per entry `mode` and `mode-override`
/// when present. Never fails.
void write_feature_maps_toml(toml::table& table, const FeatureMaps& feature_maps);

/// Adds `key` to `table` as the table of the present fields of `settings`.
/// Never fails.
void write_feature_settings_toml(toml::table& table, std::string_view key,
                                 const FeatureSettings& settings);

/// Adds `key` to `table` as the text form of `mode`, a TOML string. Never fails.
void serialize_feature_mode(FeatureMode mode, toml::table& table, std::string_view key);

}  // namespace fennowick::core::config
