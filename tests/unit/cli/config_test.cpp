/*
 * Checks three helpers of the config commands on fixed inputs: how remove_schema_key drops the
 * schema entry of a JSON object, which fields print_feature_settings_text prints, and how
 * config_sections orders, skips and escapes what it shows.
 */
#include "cli/config.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cli/ui/config.hpp"

namespace fennowick::cli::config {
namespace {

using fennowick::Json;

// The expected dumps show the last key put in schema's slot rather than the rest shifting up:
// {schema, features, targets, variables} becomes {variables, features, targets}, and an object
// without schema comes back unchanged.
TEST(RemoveSchemaKey, MovesTheLastEntryIntoItsPlace) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"schema":1,"features":2,"targets":3,"variables":4})",
       R"({"variables":4,"features":2,"targets":3})"},
      {R"({"features":2,"schema":1})", R"({"features":2})"},
      {R"({"schema":1})", R"({})"},
      {R"({"a":1,"b":2})", R"({"a":1,"b":2})"},
  };
  for (const auto& [in, out] : cases) {
    Json object = Json::parse(in);
    remove_schema_key(object);
    EXPECT_EQ(object.dump(), out) << in;
  }
}

TEST(FeatureSettingsText, ShowsOnlyTheSetFields) {
  // No settings print nothing, while settings with no field set still print the indented name
  // line.
  EXPECT_EQ(print_feature_settings_text("mcp", std::nullopt), "");
  EXPECT_EQ(print_feature_settings_text("mcp", core::config::FeatureSettings{}), "    mcp:\n");
  // Of the five fields set here only template, target and disabled appear; the map and the
  // trailing string print nothing.
  EXPECT_EQ(print_feature_settings_text(
                "skills", core::config::FeatureSettings{"t", "g", true,
                                                        core::config::StringMap{{"k", "v"}}, "h"}),
            "    skills:\n      template: t\n      target: g\n      disabled: true\n");
}

TEST(ConfigSections, OmitEmptySectionsButAlwaysShowTargets) {
  const ui::config::SectionTitles titles{"F", "T", "P", "V"};
  const core::config::StringSet none;
  // With every section empty only targets is shown, with a placeholder; sets and maps come out
  // sorted whatever order they were given in.
  EXPECT_EQ(ui::config::config_sections(titles, &none, std::nullopt, core::config::Providers{},
                                        core::config::StringMap{}),
            (std::vector<ui::config::Section>{{"T", "(none configured)"}}));
  const core::config::StringSet features{"skill", "command"};
  EXPECT_EQ(ui::config::config_sections(titles, &features, core::config::StringSet{"b", "a"},
                                        core::config::Providers{{"y", {}}, {"x", {}}},
                                        core::config::StringMap{{"k2", "v2"}, {"k1", "v1"}}),
            (std::vector<ui::config::Section>{
                {"F", "command\nskill"}, {"T", "a\nb"}, {"P", "x\ny"}, {"V", "k1 = v1\nk2 = v2"}}));
  // Names and values from the files, one line each, control characters shown.
  EXPECT_EQ(ui::config::config_sections(titles, &none, core::config::StringSet{"a\x1b[2J"},
                                        core::config::Providers{{"p\n", {}}},
                                        core::config::StringMap{{"k", "v\x1b]0;PWNED\x07\nx"}}),
            (std::vector<ui::config::Section>{
                {"T", "a\\e[2J"}, {"P", "p\\n"}, {"V", "k = v\\e]0;PWNED\\x07\\nx"}}));
}

}  // namespace
}  // namespace fennowick::cli::config
