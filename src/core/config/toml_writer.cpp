#include "core/config/toml_writer.hpp"

#include "core/config/toml_text.hpp"
#include "utils/error.hpp"

namespace fennowick::core::config {
namespace {

void write_string_set(toml::table& table, std::string_view key, const StringSet& set) {
  toml::array array;
  array.reserve(set.size());
  for (const std::string& text : set)
    array.push_back(text);
  table.insert_or_assign(key, std::move(array));
}

template <class Document>
toml::table document_table(const Document& config) {
  toml::table root;
  if (config.schema) root.insert_or_assign("schema", *config.schema);
  if (const StringSet* features = features_of(config))
    write_string_set(root, "features", *features);
  if (config.targets) write_string_set(root, "targets", *config.targets);
  if (config.providers) write_providers_toml(root, *config.providers);
  if (config.variables) write_variables_toml(root, "variables", *config.variables);
  if (config.feature_maps) write_feature_maps_toml(root, *config.feature_maps);
  return root;
}

template <class Document>
std::string document_to_toml(const Document& config) {
  return with_context("unable to serialize configuration to TOML",
                      [&] { return format_toml(document_table(config)); });
}

}  // namespace

std::string config_to_toml(const GlobalConfig& config) {
  return document_to_toml(config);
}

std::string config_to_toml(const LocalConfig& config) {
  return document_to_toml(config);
}

void write_providers_toml(toml::table& table, const Providers& providers) {
  toml::table out;
  for (const auto& [name, features] : providers) {
    toml::table provider;
    for (const FeaturesField field : ALL_FEATURES_FIELDS) {
      if (const auto& settings = settings_of(features, field)) {
        write_feature_settings_toml(provider, field_key(field), *settings);
      }
    }
    out.insert_or_assign(name, std::move(provider));
  }
  table.insert_or_assign("providers", std::move(out));
}

void write_variables_toml(toml::table& table, std::string_view key, const StringMap& variables) {
  toml::table out;
  for (const auto& [name, value] : variables)
    out.insert_or_assign(name, value);
  table.insert_or_assign(key, std::move(out));
}

void write_feature_maps_toml(toml::table& table, const FeatureMaps& feature_maps) {
  toml::table out;
  for (const auto& [name, entry] : feature_maps) {
    toml::table item;
    if (entry.mode) serialize_feature_mode(*entry.mode, item, "mode");
    if (entry.mode_override) {
      toml::table overrides;
      for (const auto& [item_name, mode] : *entry.mode_override) {
        serialize_feature_mode(mode, overrides, item_name);
      }
      item.insert_or_assign("mode-override", std::move(overrides));
    }
    out.insert_or_assign(name, std::move(item));
  }
  table.insert_or_assign("feature-maps", std::move(out));
}

void write_feature_settings_toml(toml::table& table, std::string_view key,
                                 const FeatureSettings& settings) {
  toml::table out;
  if (settings.template_) out.insert_or_assign("template", *settings.template_);
  if (settings.target) out.insert_or_assign("target", *settings.target);
  if (settings.disabled) out.insert_or_assign("disabled", *settings.disabled);
  if (settings.variables) write_variables_toml(out, "variables", *settings.variables);
  if (settings.hash) out.insert_or_assign("hash", *settings.hash);
  table.insert_or_assign(key, std::move(out));
}

void serialize_feature_mode(FeatureMode mode, toml::table& table, std::string_view key) {
  table.insert_or_assign(key, std::string(feature_mode_text(mode)));
}

}  // namespace fennowick::core::config
