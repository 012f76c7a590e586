// The records of the configuration documents: `config.toml` (and a
// registry `provider.toml`), `local.config.toml`, and the merged result.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "core/config/feature_mode.hpp"
#include "core/features/feature_kind.hpp"

namespace fennowick::core::config {

/// Distinct strings; repeats collapse into one.
using StringSet = std::set<std::string, std::less<>>;

/// A table of string values by exact key.
using StringMap = std::map<std::string, std::string, std::less<>>;

/// Item name -> mode, the `mode-override` table.
using ModeOverrides = std::map<std::string, FeatureMode, std::less<>>;

/// The settings of one feature for one provider; every field optional.
struct FeatureSettings {
  std::optional<std::string> template_{};
  std::optional<std::string> target{};
  std::optional<bool> disabled{};
  std::optional<StringMap> variables{};
  std::optional<std::string> hash{};
  /// Whether `target` came from a provider file rather than the user's configuration: such a
  /// target must stay inside the workspace. Never read from or written to a file.
  bool target_from_provider = false;

  friend bool operator==(const FeatureSettings&, const FeatureSettings&) = default;
};

/// One provider's per-feature table, keys in their written order.
struct Features {
  std::optional<FeatureSettings> mcp{};
  std::optional<FeatureSettings> instructions{};
  std::optional<FeatureSettings> commands{};
  std::optional<FeatureSettings> skills{};
  std::optional<FeatureSettings> ignore{};

  friend bool operator==(const Features&, const Features&) = default;
};

/// One `feature-maps` entry.
struct FeatureModeConfig {
  std::optional<FeatureMode> mode{};
  std::optional<ModeOverrides> mode_override{};

  friend bool operator==(const FeatureModeConfig&, const FeatureModeConfig&) = default;
};

/// Provider name -> its `Features`.
using Providers = std::map<std::string, Features, std::less<>>;

/// Feature kind text form -> its mode entry.
using FeatureMaps = std::map<std::string, FeatureModeConfig, std::less<>>;

/// The document of `config.toml`; an absent `features` reads as empty.
struct GlobalConfig {
  std::optional<std::string> schema{};
  StringSet features{};
  std::optional<StringSet> targets{};
  std::optional<Providers> providers{};
  std::optional<StringMap> variables{};
  std::optional<FeatureMaps> feature_maps{};

  friend bool operator==(const GlobalConfig&, const GlobalConfig&) = default;
};

/// The document of `local.config.toml`; every key optional, an absent
/// `features` distinct from an empty one.
struct LocalConfig {
  std::optional<std::string> schema{};
  std::optional<StringSet> features{};
  std::optional<StringSet> targets{};
  std::optional<Providers> providers{};
  std::optional<StringMap> variables{};
  std::optional<FeatureMaps> feature_maps{};

  friend bool operator==(const LocalConfig&, const LocalConfig&) = default;
};

/// The effective configuration: local merged over global.
struct AppConfig {
  std::string schema{};
  StringSet features{};
  StringSet targets{};
  std::optional<Providers> providers{};
  std::optional<StringMap> variables{};
  std::optional<FeatureMaps> feature_maps{};

  friend bool operator==(const AppConfig&, const AppConfig&) = default;
};

/// The `features` set of the document: always present in `config.toml`.
inline const StringSet* features_of(const GlobalConfig& config) {
  return &config.features;
}

/// The `features` set of the document, null when the key is absent.
inline const StringSet* features_of(const LocalConfig& config) {
  return config.features ? &*config.features : nullptr;
}

/// The keys of a configuration document, in written order.
enum class AppConfigField { schema, features, targets, providers, variables, feature_maps };

/// The keys of a `FeatureSettings` table, in written order.
enum class FeatureSettingsField { template_, target, disabled, variables, hash };

/// The keys of a `FeatureModeConfig` table, in written order.
enum class FeatureModeConfigField { mode, mode_override };

/// The document field named exactly `key`; absent for any other text.
std::optional<AppConfigField> app_config_field(std::string_view key);

/// The `FeatureSettings` field named exactly `key`; absent for any other text.
std::optional<FeatureSettingsField> feature_settings_field(std::string_view key);

/// The `FeatureModeConfig` field named exactly `key`; absent for any other text.
std::optional<FeatureModeConfigField> feature_mode_config_field(std::string_view key);

/// The key text of a field: "schema", ..., "feature-maps".
std::string_view field_key(AppConfigField field);

/// The key text of a field: "template", "target", "disabled", "variables", "hash".
std::string_view field_key(FeatureSettingsField field);

/// The key text of a field: "mode", "mode-override".
std::string_view field_key(FeatureModeConfigField field);

/// The settings slot of `features` for `kind`.
std::optional<FeatureSettings>& settings_of(Features& features, features::FeatureKind kind);

/// The settings slot of `features` for `kind`.
const std::optional<FeatureSettings>& settings_of(const Features& features,
                                                  features::FeatureKind kind);

}  // namespace fennowick::core::config
