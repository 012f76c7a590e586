/*
 * Maps the configuration field enums to and from their key text through small constant tables, and
 * picks a feature kind's settings slot in a Features record. Lookup from text scans a table;
 * lookup from a field indexes the table by the enum's numeric value.
 */
#include "core/config/documents.hpp"

#include <array>
#include <utility>

namespace fennowick::core::config {
namespace {

// Rows of (field, key text); N is the row count.
template <class Field, std::size_t N>
using KeyTable = std::array<std::pair<Field, std::string_view>, N>;

constexpr KeyTable<AppConfigField, 6> APP_CONFIG_KEYS = {{
    {AppConfigField::schema, "schema"},
    {AppConfigField::features, "features"},
    {AppConfigField::targets, "targets"},
    {AppConfigField::providers, "providers"},
    {AppConfigField::variables, "variables"},
    {AppConfigField::feature_maps, "feature-maps"},
}};

constexpr KeyTable<FeatureSettingsField, 5> FEATURE_SETTINGS_KEYS = {{
    {FeatureSettingsField::template_, "template"},
    {FeatureSettingsField::target, "target"},
    {FeatureSettingsField::disabled, "disabled"},
    {FeatureSettingsField::variables, "variables"},
    {FeatureSettingsField::hash, "hash"},
}};

constexpr KeyTable<FeatureModeConfigField, 2> FEATURE_MODE_CONFIG_KEYS = {{
    {FeatureModeConfigField::mode, "mode"},
    {FeatureModeConfigField::mode_override, "mode-override"},
}};

// Linear scan with exact, case-sensitive comparison, so "Schema" or "feature_maps" give nullopt.
template <class Field, std::size_t N>
std::optional<Field> lookup(const KeyTable<Field, N>& table, std::string_view key) {
  for (const auto& [field, text] : table) {
    if (text == key) return field;
  }
  return std::nullopt;
}

// The tables list the fields in enum order.
template <class Field, std::size_t N>
std::string_view key_of(const KeyTable<Field, N>& table, Field field) {
  // For example, AppConfigField::feature_maps has value 5 and finds row 5, "feature-maps"; an
  // enumerator added without a row at the same position would return another field's key.
  return table[static_cast<std::size_t>(field)].second;
}

}  // namespace

std::optional<AppConfigField> app_config_field(std::string_view key) {
  return lookup(APP_CONFIG_KEYS, key);
}

std::optional<FeatureSettingsField> feature_settings_field(std::string_view key) {
  return lookup(FEATURE_SETTINGS_KEYS, key);
}

std::optional<FeatureModeConfigField> feature_mode_config_field(std::string_view key) {
  return lookup(FEATURE_MODE_CONFIG_KEYS, key);
}

std::string_view field_key(AppConfigField field) {
  return key_of(APP_CONFIG_KEYS, field);
}

std::string_view field_key(FeatureSettingsField field) {
  return key_of(FEATURE_SETTINGS_KEYS, field);
}

std::string_view field_key(FeatureModeConfigField field) {
  return key_of(FEATURE_MODE_CONFIG_KEYS, field);
}

std::optional<FeatureSettings>& settings_of(Features& features, features::FeatureKind kind) {
  using features::FeatureKind;
  // Kind names differ from slot names (instruction picks instructions); agent_ignore and any value
  // not listed fall through to the ignore slot.
  switch (kind) {
    case FeatureKind::mcp:
      return features.mcp;
    case FeatureKind::instruction:
      return features.instructions;
    case FeatureKind::command:
      return features.commands;
    case FeatureKind::skill:
      return features.skills;
    case FeatureKind::agent_ignore:
      break;
  }
  return features.ignore;
}

const std::optional<FeatureSettings>& settings_of(const Features& features,
                                                  features::FeatureKind kind) {
  // The const_cast only reuses the mutable overload to choose a reference; nothing is written
  // through it.
  return settings_of(const_cast<Features&>(features), kind);
}

}  // namespace fennowick::core::config
