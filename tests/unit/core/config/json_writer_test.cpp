/*
 * Checks how configuration documents become JSON. Keys come out in a fixed order whatever order
 * the TOML used, and a key is written only when its value is present. Provider settings and pretty
 * entries are also checked, covering present, empty and absent values.
 */
#include "core/config/json_writer.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/config/toml_reader.hpp"

namespace fennowick::core::config {
namespace {

// Collects the top-level keys in iteration order. The expected orders below are not alphabetical,
// so these comparisons hold only if Json keeps insertion order.
std::vector<std::string> keys_of(const Json& object) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items())
    keys.push_back(key);
  return keys;
}

TEST(ConfigJson, DocumentKeysInOrderAndOnlyWhenPresent) {
  // Written in another order: the JSON form keeps its own.
  const auto global = parse_global_config(R"(
targets = ["t"]
schema = "s"
[feature-maps.skill]
mode-override = { a = "link" }
mode = "template"
[variables]
v = "1"
[providers.p.ignore]
[providers.p.commands]
hash = "h"
variables = { x = "y" }
disabled = true
target = "t"
template = "tpl"
)");
  // The global text has no `features` key, yet the JSON still holds one.
  const Json json = config_to_json(global);
  EXPECT_EQ(keys_of(json), (std::vector<std::string>{"schema", "features", "targets", "providers",
                                                     "variables", "feature-maps"}));
  // Global features are a plain set rather than an optional, so an absent list comes out as an
  // empty array.
  EXPECT_EQ(json["features"], Json::array());
  // Settings fields come out as template, target, disabled, variables, hash, although the TOML
  // gave them in reverse. The `ignore` table has no fields, so it becomes an empty object.
  EXPECT_EQ(json["providers"].dump(),
            R"({"p":{"commands":{"template":"tpl","target":"t","disabled":true,)"
            R"("variables":{"x":"y"},"hash":"h"},"ignore":{}}})");
  EXPECT_EQ(json["feature-maps"].dump(),
            R"({"skill":{"mode":"template","mode-override":{"a":"link"}}})");

  // A local document with every field absent writes nothing at all. Setting a field to an empty
  // set or map, as on the next line, still writes that key.
  EXPECT_EQ(config_to_json(LocalConfig{}), Json::object());
  EXPECT_EQ(keys_of(config_to_json(LocalConfig{.features = StringSet{}, .variables = StringMap{}})),
            (std::vector<std::string>{"features", "variables"}));
}

TEST(ConfigJson, SettingsWithOneFalseField) {
  Json object = Json::object();
  // `disabled = false` is written because the field is present; it is not dropped for being false.
  write_feature_settings_json(object, "commands", FeatureSettings{.disabled = false});
  EXPECT_EQ(object.dump(), R"({"commands":{"disabled":false}})");
}

TEST(ConfigJson, PrettyEntryIsNullEmptyOrSpread) {
  Json object = Json::object();
  // An absent entry becomes null, an entry with no fields becomes `{}`, and set fields are spread
  // inside the entry, as the indented dump shows.
  write_feature_settings_pretty_json(object, "mcp", std::nullopt);
  write_feature_settings_pretty_json(object, "skills", FeatureSettings{});
  write_feature_settings_pretty_json(object, "commands", FeatureSettings{.target = "t"});
  EXPECT_EQ(
      object.dump(2),
      "{\n  \"mcp\": null,\n  \"skills\": {},\n  \"commands\": {\n    \"target\": \"t\"\n  }\n}");
}

}  // namespace
}  // namespace fennowick::core::config
