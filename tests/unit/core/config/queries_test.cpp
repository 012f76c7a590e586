/*
 * Checks the read-only queries made on an application config. They answer whether a feature is on,
 * which settings a feature kind has, which providers a kind is written for, and which mode applies
 * to a feature item. Configs are built straight from a parsed global document, with no rendering
 * or merging.
 */
#include "core/config/queries.hpp"

#include <gtest/gtest.h>

#include "core/config/toml_reader.hpp"

namespace fennowick::core::config {
namespace {

using features::FeatureKind;

// Builds the config without loading or merging: the schema is empty and absent targets become an
// empty set.
AppConfig app(const char* text) {
  GlobalConfig doc = parse_global_config(text);
  return AppConfig{"",
                   std::move(doc.features),
                   doc.targets.value_or(StringSet{}),
                   std::move(doc.providers),
                   std::move(doc.variables),
                   std::move(doc.feature_maps)};
}

TEST(ConfigQueries, FeatureEnabledByExactText) {
  const auto config = app("features = ['skill', 'agent-ignore']");
  // The text `agent-ignore` enables the `agent_ignore` kind.
  EXPECT_TRUE(is_feature_enabled(config, FeatureKind::skill));
  EXPECT_TRUE(is_feature_enabled(config, FeatureKind::agent_ignore));
  EXPECT_FALSE(is_feature_enabled(config, FeatureKind::command));
  EXPECT_FALSE(is_feature_enabled(app(""), FeatureKind::skill));
}

TEST(ConfigQueries, SettingsForEachKindUnderItsFeaturesKey) {
  const Features features{.mcp = FeatureSettings{.target = "mcp"},
                          .instructions = FeatureSettings{.target = "instructions"},
                          .commands = FeatureSettings{.target = "commands"},
                          .skills = FeatureSettings{.target = "skills"},
                          .ignore = FeatureSettings{.target = "ignore"}};
  // Each settings object's target is set to its own key, so every kind must find the settings
  // stored under `features_key(kind)`.
  for (const FeatureKind kind : features::ALL_FEATURE_KINDS) {
    EXPECT_EQ(feature_settings_for(features, kind)->target, features::features_key(kind));
  }
  EXPECT_EQ(feature_settings_for(Features{}, FeatureKind::skill), std::nullopt);
}

TEST(ConfigQueries, ProviderTargetsLeaveOutDisabledAndUnconfigured) {
  const auto config = app(R"(
features = ["command"]
targets = ["named-only", "off"]
[providers.off.commands]
disabled = true
[providers.on.commands]
disabled = false
target = "x"
[providers.unset.commands]
[providers.other.mcp]
target = "m"
)");
  // `named-only` has no provider entry and `off` is disabled, so both are left out, while `on` and
  // `unset` stay although `targets` does not list them. `other` has no `commands` settings, so it
  // is also left out.
  const auto targets = provider_targets(config, FeatureKind::command);
  EXPECT_EQ(targets, (ProviderSettings{{"on", FeatureSettings{.target = "x", .disabled = false}},
                                       {"unset", FeatureSettings{}}}));
  EXPECT_TRUE(provider_targets(config, FeatureKind::mcp).empty());
  // A config with no providers gives no targets.
  EXPECT_TRUE(provider_targets(app("features = ['command']"), FeatureKind::command).empty());
}

TEST(ConfigQueries, ModeFromOverrideThenEntryThenDefault) {
  const auto bare = app("");
  // With no feature maps, `skill` and `agent-ignore` default to link and every other name to
  // template, including `skills`, which is not `skill`.
  for (const char* linked : {"skill", "agent-ignore"}) {
    EXPECT_EQ(feature_mode(bare, linked, std::nullopt), FeatureMode::link);
  }
  for (const char* rendered : {"command", "mcp", "instruction", "skills"}) {
    EXPECT_EQ(feature_mode(bare, rendered, std::nullopt), FeatureMode::template_);
  }

  const auto config = app(R"(
[feature-maps.skill]
mode = "template"
mode-override = { a = "link" }
[feature-maps.command]
mode-override = { b = "link" }
[feature-maps.skills]
mode = "template"
)");
  // Lookup order is the item's override, then the entry's mode, then the default. Item `other` has
  // no override, so the entry's template applies.
  EXPECT_EQ(feature_mode(config, "skill", "a"), FeatureMode::link);
  EXPECT_EQ(feature_mode(config, "skill", "other"), FeatureMode::template_);
  EXPECT_EQ(feature_mode(config, "skill", std::nullopt), FeatureMode::template_);
  EXPECT_EQ(feature_mode(config, "command", "b"), FeatureMode::link);
  // The `command` entry has no mode, so item `c` falls through to the default, which is template.
  EXPECT_EQ(feature_mode(config, "command", "c"), FeatureMode::template_);
  // `agent-ignore` has no entry in the map, so its default of link applies.
  EXPECT_EQ(feature_mode(config, "agent-ignore", std::nullopt), FeatureMode::link);
}

}  // namespace
}  // namespace fennowick::core::config
