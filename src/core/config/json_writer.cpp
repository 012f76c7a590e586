/*
 * Builds JSON objects for the configuration records, adding members in a fixed order so that the
 * insertion-ordered output follows it. One document_json template serves GlobalConfig and
 * LocalConfig; features_of decides whether features is written, always for global and only when
 * set for local. Providers and feature maps go through the public write_* functions.
 */
#include "core/config/json_writer.hpp"

#include <nlohmann/json.hpp>

namespace fennowick::core::config {
namespace {

// A std::set iterates in sorted order without repeats, so the array comes out sorted.
Json string_array(const StringSet& set) {
  Json array = Json::array();
  for (const std::string& text : set)
    array.push_back(text);
  return array;
}

// Members follow the map's key order.
Json string_object(const StringMap& map) {
  Json object = Json::object();
  for (const auto& [key, value] : map)
    object[key] = value;
  return object;
}

// Absent fields are left out, so settings with none present give {}; target_from_provider is never
// written.
Json settings_object(const FeatureSettings& settings) {
  Json object = Json::object();
  if (settings.template_) object["template"] = *settings.template_;
  if (settings.target) object["target"] = *settings.target;
  if (settings.disabled) object["disabled"] = *settings.disabled;
  if (settings.variables) object["variables"] = string_object(*settings.variables);
  if (settings.hash) object["hash"] = *settings.hash;
  return object;
}

template <class Document>
Json document_json(const Document& config) {
  Json object = Json::object();
  if (config.schema) object["schema"] = *config.schema;
  // features_of returns null for a local document without features, which omits the key.
  if (const StringSet* features = features_of(config)) object["features"] = string_array(*features);
  if (config.targets) object["targets"] = string_array(*config.targets);
  if (config.providers) write_providers_json(object, *config.providers);
  if (config.variables) object["variables"] = string_object(*config.variables);
  if (config.feature_maps) write_feature_maps_json(object, *config.feature_maps);
  return object;
}

}  // namespace

void write_feature_settings_json(Json& object, std::string_view key,
                                 const FeatureSettings& settings) {
  object[std::string(key)] = settings_object(settings);
}

void write_feature_settings_pretty_json(Json& object, std::string_view key,
                                        const std::optional<FeatureSettings>& settings) {
  // Absent settings still write the key, with null as its value.
  object[std::string(key)] = settings ? settings_object(*settings) : Json(nullptr);
}

void write_providers_json(Json& object, const Providers& providers) {
  Json out = Json::object();
  for (const auto& [name, features] : providers) {
    Json provider = Json::object();
    // Order comes from FEATURES_KEY_ORDER, not from Features member order; kinds without settings
    // are skipped, so such a provider gives {}.
    for (const core::features::FeatureKind kind : core::features::FEATURES_KEY_ORDER) {
      if (const auto& settings = settings_of(features, kind)) {
        write_feature_settings_json(provider, core::features::features_key(kind), *settings);
      }
    }
    out[name] = std::move(provider);
  }
  object["providers"] = std::move(out);
}

void write_feature_maps_json(Json& object, const FeatureMaps& feature_maps) {
  Json out = Json::object();
  for (const auto& [name, entry] : feature_maps) {
    Json item = Json::object();
    // Modes are written as their text forms through feature_mode_to_json_value.
    if (entry.mode) item["mode"] = feature_mode_to_json_value(*entry.mode);
    if (entry.mode_override) {
      Json overrides = Json::object();
      for (const auto& [item_name, mode] : *entry.mode_override) {
        overrides[item_name] = feature_mode_to_json_value(mode);
      }
      item["mode-override"] = std::move(overrides);
    }
    out[name] = std::move(item);
  }
  object["feature-maps"] = std::move(out);
}

Json config_to_json(const GlobalConfig& config) {
  return document_json(config);
}

Json config_to_json(const LocalConfig& config) {
  return document_json(config);
}

}  // namespace fennowick::core::config
