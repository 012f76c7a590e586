/*
 * Read-only lookups over a merged configuration. They decide which providers take part for a
 * feature kind and which mode applies to a feature or item.
 */
#include "core/config/queries.hpp"

namespace fennowick::core::config {

bool is_feature_enabled(const AppConfig& config, features::FeatureKind kind) {
  // The set holds feature names in their display text, so the comparison is exact text equality.
  return config.features.contains(features::display_feature_kind(kind));
}

std::optional<FeatureSettings> feature_settings_for(const Features& features,
                                                    features::FeatureKind kind) {
  return settings_of(features, kind);
}

ProviderSettings provider_targets(const AppConfig& config, features::FeatureKind kind) {
  ProviderSettings targets;
  // No providers or a disabled kind both yield an empty map.
  if (!config.providers || !is_feature_enabled(config, kind)) return targets;
  for (const auto& [name, features] : *config.providers) {
    auto settings = feature_settings_for(features, kind);
    // A missing `disabled` counts as enabled; only an explicit true drops the provider.
    if (!settings || settings->disabled.value_or(false)) continue;
    targets.emplace(name, std::move(*settings));
  }
  return targets;
}

FeatureMode feature_mode(const AppConfig& config, std::string_view feature,
                         std::optional<std::string_view> item) {
  if (config.feature_maps) {
    if (const auto entry = config.feature_maps->find(feature);
        entry != config.feature_maps->end()) {
      const FeatureModeConfig& mode_config = entry->second;
      // The override table is consulted only when an item is named; without one, the lookup falls
      // straight to the entry's mode.
      if (item && mode_config.mode_override) {
        if (const auto found = mode_config.mode_override->find(*item);
            found != mode_config.mode_override->end()) {
          return found->second;
        }
      }
      if (mode_config.mode) return *mode_config.mode;
    }
  }
  // Reached when there are no feature maps, no entry for `feature`, or an entry with neither a
  // matching override nor a mode.
  return default_feature_mode(feature);
}

}  // namespace fennowick::core::config
