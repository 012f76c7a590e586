#include "core/config/toml_reader.hpp"

#include "core/config/toml_values.hpp"

namespace fennowick::core::config {
namespace {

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
  for (const auto& [key, value] : in_document_order(expect_table(node))) {
    overrides.emplace(key->str(), read_mode(*value));
  }
  return overrides;
}

Providers read_providers(const toml::node& node) {
  Providers providers;
  for (const auto& [key, value] : in_document_order(expect_table(node))) {
    providers.emplace(key->str(), read_features(*value));
  }
  return providers;
}

FeatureMaps read_feature_maps(const toml::node& node) {
  FeatureMaps maps;
  for (const auto& [key, value] : in_document_order(expect_table(node))) {
    maps.emplace(key->str(), read_feature_mode_config(*value));
  }
  return maps;
}

// Both documents share the keys; only the default of `features` differs.
LocalConfig read_document(std::string_view text) {
  const toml::table root = parse_toml(text);
  LocalConfig doc;
  for (const auto& [key, value] : in_document_order(root)) {
    const auto field = app_config_field(key->str());
    if (!field) continue;
    switch (*field) {
      case AppConfigField::schema:
        doc.schema = read_string(*value);
        break;
      case AppConfigField::features:
        doc.features = read_string_set(*value);
        break;
      case AppConfigField::targets:
        doc.targets = read_string_set(*value);
        break;
      case AppConfigField::providers:
        doc.providers = read_providers(*value);
        break;
      case AppConfigField::variables:
        doc.variables = read_string_map(*value);
        break;
      case AppConfigField::feature_maps:
        doc.feature_maps = read_feature_maps(*value);
        break;
    }
  }
  return doc;
}

LocalConfig read_document_or_fail(std::string_view text) {
  try {
    return read_document(text);
  } catch (...) {
    toml_deserialize_error();
  }
}

}  // namespace

void toml_deserialize_error() {
  rethrow_with_context("unable to deserialize configuration from TOML");
}

Features read_features(const toml::node& node) {
  Features features;
  for (const auto& [key, value] : in_document_order(expect_table(node, "struct Features"))) {
    if (const auto field = features_field(key->str())) {
      settings_of(features, *field) = read_feature_settings(*value);
    }
  }
  return features;
}

FeatureModeConfig read_feature_mode_config(const toml::node& node) {
  FeatureModeConfig entry;
  for (const auto& [key, value] :
       in_document_order(expect_table(node, "struct FeatureModeConfig"))) {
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

GlobalConfig parse_global_config(std::string_view text) {
  LocalConfig doc = read_document_or_fail(text);
  return GlobalConfig{std::move(doc.schema),    std::move(doc.features).value_or(StringSet{}),
                      std::move(doc.targets),   std::move(doc.providers),
                      std::move(doc.variables), std::move(doc.feature_maps)};
}

LocalConfig parse_local_config(std::string_view text) {
  return read_document_or_fail(text);
}

}  // namespace fennowick::core::config
