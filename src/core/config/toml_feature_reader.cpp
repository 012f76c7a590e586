/*
 * Reads provider feature tables and feature-map entries into records. Each table is walked in
 * document order, so the first fault reported is the earliest in the text. Keys the field lookups
 * do not recognise are skipped.
 */
#include "core/config/toml_feature_reader.hpp"

#include <string>
#include <utility>

#include "core/config/toml_values.hpp"

namespace fennowick::core::config {
namespace {

// A conversion failure is rethrown carrying the node's line and column.
FeatureMode read_mode(const toml::node& node) {
  std::string text = read_string(node);
  try {
    return feature_mode_from_string(std::move(text));
  } catch (const Error& e) {
    fail_at(node, e.what());
  }
}

ModeOverrides read_mode_overrides(const toml::node& node) {
  ModeOverrides overrides;
  // Each key names an item; its value must be a valid mode.
  for (const auto& [key, value] : in_document_order(expect_table(node))) {
    overrides.emplace(key->str(), read_mode(*value));
  }
  return overrides;
}

}  // namespace

Features read_features(const toml::node& node) {
  Features features;
  for (const auto& [key, value] : in_document_order(expect_table(node, "struct Features"))) {
    // Keys that name no feature kind are ignored.
    if (const auto kind = core::features::feature_kind_from_features_key(key->str())) {
      settings_of(features, *kind) = read_feature_settings(*value);
    }
  }
  return features;
}

FeatureModeConfig read_feature_mode_config(const toml::node& node) {
  FeatureModeConfig entry;
  for (const auto& [key, value] :
       in_document_order(expect_table(node, "struct FeatureModeConfig"))) {
    // An unrecognised field name yields absent and is skipped.
    const auto field = feature_mode_config_field(key->str());
    if (!field) continue;
    switch (*field) {
      case FeatureModeConfigField::mode:
        entry.mode = read_mode(*value);
        break;
      case FeatureModeConfigField::mode_override:
        entry.mode_override = read_mode_overrides(*value);
        break;
    }
  }
  return entry;
}

FeatureSettings read_feature_settings(const toml::node& node) {
  FeatureSettings settings;
  for (const auto& [key, value] : in_document_order(expect_table(node, "struct FeatureSettings"))) {
    // Same skip rule as for mode configs: unknown fields are ignored and known ones must have the
    // right type.
    const auto field = feature_settings_field(key->str());
    if (!field) continue;
    switch (*field) {
      case FeatureSettingsField::template_:
        settings.template_ = read_string(*value);
        break;
      case FeatureSettingsField::target:
        settings.target = read_string(*value);
        break;
      case FeatureSettingsField::disabled:
        settings.disabled = read_bool(*value);
        break;
      case FeatureSettingsField::variables:
        settings.variables = read_string_map(*value);
        break;
      case FeatureSettingsField::hash:
        settings.hash = read_string(*value);
        break;
    }
  }
  return settings;
}

}  // namespace fennowick::core::config
