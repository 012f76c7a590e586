// Laying one provider feature's settings over another's, field by field.
#pragma once

#include <optional>

#include "core/config/documents.hpp"

namespace fennowick::core::config {

/// A new settings value: each of `template`, `target`, `disabled`, `hash`
/// from `overlay` when set, else from `base`; `variables` united with the
/// overlay winning per key. Never fails.
FeatureSettings merge_feature_settings(const FeatureSettings& base, const FeatureSettings& overlay);

/// `merge_feature_settings` when both are present, a copy of the one that
/// is present, else absent. Never fails.
std::optional<FeatureSettings> merge_optional_feature_settings(
    const std::optional<FeatureSettings>& base, const std::optional<FeatureSettings>& overlay);

/// The union of two tables, `overlay` winning for a key in both; a copy of
/// the one that is present; else absent. Never fails.
template <class Map>
std::optional<Map> merge_tables(const std::optional<Map>& base, const std::optional<Map>& overlay) {
  if (!base || !overlay) return overlay ? overlay : base;
  Map merged = *base;
  for (const auto& [key, value] : *overlay)
    merged.insert_or_assign(key, value);
  return merged;
}

}  // namespace fennowick::core::config
