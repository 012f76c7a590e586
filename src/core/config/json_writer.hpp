// The JSON form of the configuration records, for the configuration views.
// Objects keep the insertion order of their members.
#pragma once

#include <optional>
#include <string_view>

#include "core/config/documents.hpp"
#include "utils/json_fwd.hpp"

namespace fennowick::core::config {

/// Adds `key` to `object`: the present fields of `settings` in the order
/// `template`, `target`, `disabled`, `variables`, `hash` (`{}` when none).
void write_feature_settings_json(Json& object, std::string_view key,
                                 const FeatureSettings& settings);

/// Like `write_feature_settings_json`, with null for absent settings; the
/// pretty printer spreads a non-empty object over lines.
void write_feature_settings_pretty_json(Json& object, std::string_view key,
                                        const std::optional<FeatureSettings>& settings);

/// Adds `providers` to `object`: per provider its present settings in the
/// order `mcp`, `instructions`, `commands`, `skills`, `ignore`.
void write_providers_json(Json& object, const Providers& providers);

/// Adds `feature-maps` to `object`: per entry `mode` and `mode-override`
/// when present, modes as "link" or "template".
void write_feature_maps_json(Json& object, const FeatureMaps& feature_maps);

/// The JSON object of `config`: `schema`, `features` (always), `targets`,
/// `providers`, `variables`, `feature-maps`, each other key when present.
Json config_to_json(const GlobalConfig& config);

/// The JSON object of `config`, each key only when present.
Json config_to_json(const LocalConfig& config);

}  // namespace fennowick::core::config
