/*
 * Checks how a parsed global document and a parsed local document merge into one application
 * config. Schema falls back from local to global to a default, and features and targets are
 * replaced rather than united. Providers, variables and feature maps merge key by key with local
 * values winning. The file also covers single feature-settings merges and the exact check on
 * feature names.
 */
#include <gtest/gtest.h>

#include "core/config/loading.hpp"
#include "core/config/settings_merge.hpp"
#include "core/config/toml_reader.hpp"
#include "support/errors.hpp"

namespace fennowick::core::config {
namespace {

// Without a local text, the default local document is used instead; it carries the default schema,
// unlike an empty local file.
AppConfig merged(const char* global, const std::optional<const char*>& local) {
  return merge_app_config(parse_global_config(global),
                          local ? parse_local_config(*local) : default_local_config());
}

TEST(ConfigMerge, SchemaComesFromLocalThenGlobalThenDefault) {
  const std::string fallback = default_schema();
  // The default schema is an https URL ending in the config schema path, with no `v1/` segment in
  // it.
  EXPECT_TRUE(fallback.ends_with("/schemas/config.schema.json")) << fallback;
  EXPECT_TRUE(fallback.starts_with("https://")) << fallback;
  EXPECT_EQ(fallback.find("v1/"), std::string::npos);
  // No local file means the default local document, whose schema overrides the global `g`.
  EXPECT_EQ(merged("schema = 'g'", std::nullopt).schema, fallback);
  // An empty local file has no schema, so the global one is kept.
  EXPECT_EQ(merged("schema = 'g'", "").schema, "g");
  EXPECT_EQ(merged("schema = 'g'", "schema = 'l'").schema, "l");
  EXPECT_EQ(merged("", "").schema, fallback);
}

TEST(ConfigMerge, FeaturesAndTargetsAreReplacedNotUnited) {
  const char* global = "features = ['command', 'mcp']\ntargets = ['a', 'b']";
  // An empty local list is present, so it empties the features instead of falling back to the
  // global ones.
  EXPECT_EQ(merged(global, "features = []").features, StringSet{});
  EXPECT_EQ(merged(global, "").features, (StringSet{"command", "mcp"}));
  EXPECT_EQ(merged(global, "features = ['skill']").features, StringSet{"skill"});
  EXPECT_EQ(merged(global, "").targets, (StringSet{"a", "b"}));
  EXPECT_EQ(merged("", "targets = ['c']").targets, StringSet{"c"});
  EXPECT_EQ(merged(global, "targets = ['c']").targets, StringSet{"c"});
  // Targets absent from both files merge to an empty set, not to an absent value.
  EXPECT_EQ(merged("", "").targets, StringSet{});
}

TEST(ConfigMerge, ProvidersMergeSettingsFieldByField) {
  const auto config = merged(R"(
[providers.p.commands]
template = "g.hbs"
target = "g"
variables = { x = "1", y = "2" }
[providers.p.mcp]
target = "m"
)",
                             R"(
[providers.p.commands]
target = "l"
variables = { y = "3" }
[providers.q.skills]
target = "s"
)");
  ASSERT_TRUE(config.providers);
  const Features& p = config.providers->at("p");
  // `target` comes from the local file, `template` is kept from the global one, and the variables
  // unite with the local `y = 3` winning.
  EXPECT_EQ(p.commands, (FeatureSettings{.template_ = "g.hbs",
                                         .target = "l",
                                         .variables = StringMap{{"x", "1"}, {"y", "3"}}}));
  EXPECT_EQ(p.mcp, FeatureSettings{.target = "m"});
  // Provider `q` exists only in the local file and is added as it stands.
  EXPECT_EQ(config.providers->at("q").skills, FeatureSettings{.target = "s"});
  EXPECT_EQ(merged("", "").providers, std::nullopt);
  // An empty `[providers]` table yields a present, empty map, unlike the absent result of the line
  // above.
  EXPECT_EQ(merged("", "[providers]").providers, Providers{});
}

TEST(ConfigMerge, VariablesAndFeatureMapsUniteLocalWinning) {
  const auto config = merged(R"(
variables = { x = "1", y = "2" }
[feature-maps.skill]
mode = "template"
mode-override = { a = "link", c = "link" }
[feature-maps.mcp]
mode = "link"
)",
                             R"(
variables = { y = "3" }
[feature-maps.skill]
mode-override = { b = "template", c = "template" }
[feature-maps.command]
mode = "link"
)");
  EXPECT_EQ(config.variables, (StringMap{{"x", "1"}, {"y", "3"}}));
  ASSERT_TRUE(config.feature_maps);
  // For `skill`, the global mode is kept because the local entry sets none. The overrides unite,
  // and the local value wins for `c`.
  EXPECT_EQ(
      config.feature_maps->at("skill"),
      (FeatureModeConfig{FeatureMode::template_, ModeOverrides{{"a", FeatureMode::link},
                                                               {"b", FeatureMode::template_},
                                                               {"c", FeatureMode::template_}}}));
  EXPECT_EQ(config.feature_maps->at("mcp").mode, FeatureMode::link);
  EXPECT_EQ(config.feature_maps->at("command").mode, FeatureMode::link);
  EXPECT_EQ(merged("", "").variables, std::nullopt);
  EXPECT_EQ(merged("", "").feature_maps, std::nullopt);
}

TEST(ConfigMerge, LocalModeWinsOnlyWhenSet) {
  const char* global = "[feature-maps.skill]\nmode = 'template'";
  EXPECT_EQ(merged(global, "[feature-maps.skill]\nmode = 'link'").feature_maps->at("skill").mode,
            FeatureMode::link);
  EXPECT_EQ(merged(global, "[feature-maps.skill]").feature_maps->at("skill").mode,
            FeatureMode::template_);
  // When neither file sets a mode or overrides, the merged entry is the default one.
  EXPECT_EQ(merged("[feature-maps.skill]", "[feature-maps.skill]").feature_maps->at("skill"),
            FeatureModeConfig{});
}

TEST(ConfigMerge, SettingsOverlayWinsWhenSet) {
  // Fields are positional: template `t`, target `g`, disabled true, variables `{a: 1}`, hash `h`.
  const FeatureSettings base{"t", "g", true, StringMap{{"a", "1"}}, "h"};
  EXPECT_EQ(merge_feature_settings(base, FeatureSettings{}), base);
  // An overlay of `disabled = false` beats a base of true, because presence decides and not
  // truthiness.
  EXPECT_EQ(merge_feature_settings(base, FeatureSettings{.disabled = false}).disabled, false);
  EXPECT_EQ(merge_feature_settings(FeatureSettings{}, base), base);
  EXPECT_EQ(merge_feature_settings(base, FeatureSettings{.hash = "o"}).hash, "o");
  // Settings variables unite key by key instead of being replaced.
  EXPECT_EQ(
      merge_feature_settings(base, FeatureSettings{.variables = StringMap{{"b", "2"}}}).variables,
      (StringMap{{"a", "1"}, {"b", "2"}}));

  const FeatureSettings other{.target = "o"};
  EXPECT_EQ(merge_optional_feature_settings(std::nullopt, std::nullopt), std::nullopt);
  EXPECT_EQ(merge_optional_feature_settings(base, std::nullopt), base);
  EXPECT_EQ(merge_optional_feature_settings(std::nullopt, other), other);
  EXPECT_EQ(merge_optional_feature_settings(base, other)->target, "o");
}

TEST(ConfigMerge, FeatureNamesAreCheckedExactly) {
  // Accepts all five names and returns without throwing.
  check_feature_names({"command", "instruction", "mcp", "skill", "agent-ignore"});
  // Names are matched exactly: no plural forms, no case folding, no trimming, and the empty name
  // is refused.
  for (const char* bad : {"commands", "Skill", " mcp", ""}) {
    // The fault is a single message with no outer context; it names the bad entry, not the valid
    // `mcp` listed before it.
    EXPECT_EQ(test::error_chain_of([&] {
                check_feature_names({"mcp", bad});
              }),
              std::vector<std::string>{"Invalid feature: " + std::string(bad) +
                                       ". Valid features are: command, instruction, mcp, skill, "
                                       "agent-ignore"});
  }
}

}  // namespace
}  // namespace fennowick::core::config
