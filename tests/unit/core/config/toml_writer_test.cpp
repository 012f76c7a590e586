/*
 * Writes global and local documents as TOML and reads them back, expecting equal documents. The
 * awkward strings below serve as keys and values everywhere, and the providers and feature maps
 * built from them cover present, empty and absent fields. Other tests check that non-UTF-8 text is
 * refused, that absent keys are not written, and the exact key order and layout.
 */
#include "core/config/toml_writer.hpp"

#include <gtest/gtest.h>
#include <toml++/toml.h>

#include "core/config/toml_reader.hpp"
#include "support/errors.hpp"

namespace fennowick::core::config {
namespace {

// Strings that TOML must quote or escape, as keys and as values.
const std::vector<std::string> AWKWARD = {
    "",       "plain",  "a.b",       "with space", "é ü",      "quote\"", "apos'''s'",
    "back\\", "\nlead", "tab\there", "cr\r\nlf",   "bell\x07", "del\x7f", "'"};

// Each awkward string is used as a provider name and in every field of its `mcp` settings.
// `disabled` alternates with the string's length parity, and `ignore` is present with no fields.
Providers awkward_providers() {
  Providers providers;
  for (const std::string& text : AWKWARD) {
    FeatureSettings settings{text, text, text.size() % 2 == 0, StringMap{{text, text}}, text};
    providers[text] = Features{.mcp = settings, .ignore = FeatureSettings{}};
  }
  // A provider with no feature settings at all.
  providers["empty"] = Features{};
  return providers;
}

FeatureMaps awkward_feature_maps() {
  FeatureMaps maps;
  ModeOverrides overrides;
  for (const std::string& text : AWKWARD)
    overrides[text] = FeatureMode::link;
  // `skill` carries a mode and overrides for every awkward string; `command` and `mcp` both have
  // no mode and no overrides.
  maps["skill"] = FeatureModeConfig{FeatureMode::template_, overrides};
  maps["command"] = FeatureModeConfig{std::nullopt, ModeOverrides{}};
  maps["mcp"] = FeatureModeConfig{};
  return maps;
}

TEST(ConfigWrite, GlobalDocumentReadsBackEqual) {
  StringMap variables;
  for (const std::string& text : AWKWARD)
    variables[text] = text;
  const GlobalConfig config{"https://x/schema.json",
                            StringSet(AWKWARD.begin(), AWKWARD.end()),
                            StringSet{"mycode", "other code"},
                            awkward_providers(),
                            variables,
                            awkward_feature_maps()};
  const std::string toml = config_to_toml(config);
  EXPECT_EQ(parse_global_config(toml), config) << toml;
}

TEST(ConfigWrite, LocalDocumentReadsBackEqual) {
  // Covers all fields absent, `features` present but empty, every other field present but empty,
  // and everything set.
  for (const LocalConfig& config :
       {LocalConfig{}, LocalConfig{.features = StringSet{}},
        LocalConfig{.targets = StringSet{},
        .providers = Providers{},
        .variables = StringMap{},
        .feature_maps = FeatureMaps{}},
        LocalConfig{"s", StringSet{"skill"}, StringSet{"t"}, awkward_providers(),
                    StringMap{{"k", "v"}}, awkward_feature_maps()}}) {
    const std::string toml = config_to_toml(config);
    EXPECT_EQ(parse_local_config(toml), config) << toml;
  }
}

TEST(ConfigWrite, TextThatIsNotUtf8IsRefused) {
  GlobalConfig global;
  // The lone byte 0xE9 is not valid UTF-8. It is refused in a variable value, in a target entry
  // and, below, in a key, each time with the same two-message chain.
  global.variables = StringMap{{"name", "caf\xe9"}};
  LocalConfig local;
  local.targets = StringSet{"caf\xe9"};
  const std::vector<std::string> chain{"unable to serialize configuration to TOML",
                                       "cannot write text that is not valid UTF-8 as TOML"};
  EXPECT_EQ(test::error_chain_of([&] { config_to_toml(global); }), chain);
  EXPECT_EQ(test::error_chain_of([&] { config_to_toml(local); }), chain);
  global.variables = StringMap{{"caf\xe9", "value"}};
  EXPECT_EQ(test::error_chain_of([&] { config_to_toml(global); }), chain);
}

TEST(ConfigWrite, AbsentKeysAreNotWritten) {
  // A local document with nothing present writes an empty string.
  EXPECT_EQ(config_to_toml(LocalConfig{}), "");
  const auto only_schema = toml::parse(config_to_toml(LocalConfig{.schema = "s"}));
  EXPECT_EQ(only_schema.size(), 1u);
  EXPECT_EQ(only_schema["schema"].value<std::string>(), "s");

  // `GlobalConfig{}` still writes `features = []`, since global features are not optional; that is
  // its only key.
  const auto global = toml::parse(config_to_toml(GlobalConfig{}));
  EXPECT_EQ(global.size(), 1u);
  ASSERT_TRUE(global["features"].is_array());
  EXPECT_TRUE(global["features"].as_array()->empty());
}

TEST(ConfigWrite, KeysComeInDeclaredOrder) {
  const GlobalConfig config{
      "s",
      StringSet{"skill", "command"},
      StringSet{"mycode"},
      Providers{
          {"mycode", Features{.mcp = FeatureSettings{"t", "out", true, StringMap{{"k", "v"}}, "h"},
                              .commands = FeatureSettings{.target = "c"}}},
          {"bare", Features{}}},
      StringMap{{"b", "2"}, {"a", "1"}},
      FeatureMaps{{"skill", FeatureModeConfig{FeatureMode::link,
                                              ModeOverrides{{"x y", FeatureMode::template_}}}}}};
  // Top keys go schema, features, targets, providers, variables, feature-maps, and sets and maps
  // come out sorted. Inside a provider, `mcp` precedes `commands`. Each table header follows a
  // blank line, settings variables use an inline table, and the key `x y` is quoted.
  EXPECT_EQ(config_to_toml(config),
            "schema = \"s\"\n"
            "features = [\"command\", \"skill\"]\n"
            "targets = [\"mycode\"]\n"
            "\n[providers.bare]\n"
            "\n[providers.mycode.mcp]\n"
            "template = \"t\"\n"
            "target = \"out\"\n"
            "disabled = true\n"
            "variables = { k = \"v\" }\n"
            "hash = \"h\"\n"
            "\n[providers.mycode.commands]\n"
            "target = \"c\"\n"
            "\n[variables]\n"
            "a = \"1\"\n"
            "b = \"2\"\n"
            "\n[feature-maps.skill]\n"
            "mode = \"link\"\n"
            "mode-override = { \"x y\" = \"template\" }\n");
}

}  // namespace
}  // namespace fennowick::core::config
