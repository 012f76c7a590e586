/*
 * Checks that TOML text parses into global and local documents. Absent keys are kept apart from
 * empty ones, sets collapse repeats, and unknown keys are skipped at every level. Faults have
 * exact wording, with a 1-based line and column taken from the text. Both readers are run on each
 * faulty text and must throw the same chain, so the cases need to be written only once.
 */
#include "core/config/toml_reader.hpp"

#include <gtest/gtest.h>

#include "support/errors.hpp"

namespace fennowick::core::config {
namespace {

using test::error_chain_of;

constexpr const char* DESERIALIZE = "unable to deserialize configuration from TOML";

// The reader's own message under the deserialize context, or "" when the text reads.
std::string read_fault(const std::string& text) {
  const auto chain = error_chain_of([&] { parse_global_config(text); });
  if (chain.empty()) return "";
  EXPECT_EQ(chain.size(), 2u) << text;
  EXPECT_EQ(chain.front(), DESERIALIZE) << text;
  EXPECT_EQ(chain, error_chain_of([&] { parse_local_config(text); })) << text;
  return chain.back();
}

TEST(ConfigRead, EmptyTextGivesDefaultDocuments) {
  EXPECT_EQ(parse_global_config(""), GlobalConfig{});
  EXPECT_EQ(parse_local_config(""), LocalConfig{});
  // Global features are a plain set, so empty text leaves them empty rather than absent.
  EXPECT_TRUE(parse_global_config("").features.empty());
}

TEST(ConfigRead, LocalFeaturesEmptyArrayDiffersFromAbsent) {
  EXPECT_EQ(parse_local_config("features = []").features, StringSet{});
  EXPECT_EQ(parse_local_config("schema = 'x'").features, std::nullopt);
}

TEST(ConfigRead, SetsCollapseRepeats) {
  const auto config = parse_global_config(R"(features = ["skill", "skill", "mcp"]
targets = ["a", "b", "a"])");
  // Repeats are dropped, and the set holds its entries in sorted order.
  EXPECT_EQ(config.features, (StringSet{"mcp", "skill"}));
  EXPECT_EQ(config.targets, (StringSet{"a", "b"}));
}

TEST(ConfigRead, FullDocument) {
  const auto config = parse_global_config(R"(
schema = "https://example/schema.json"
features = ["command"]
targets = ["mycode"]

[variables]
name = "demo"

[providers.mycode.commands]
template = "t.hbs"
target = "{{ dir.workspace }}/x/{{ command.name }}.md"
disabled = false
hash = "abc"
variables = { tone = "dry" }

[providers.mycode.ignore]

[feature-maps.skill]
mode = "template"
mode-override = { a = "link" }
)");
  // Fields are positional: template, target, disabled, variables, hash.
  FeatureSettings commands{"t.hbs", "{{ dir.workspace }}/x/{{ command.name }}.md", false,
                           StringMap{{"tone", "dry"}}, "abc"};
  const GlobalConfig expected{
      "https://example/schema.json",
      {"command"},
      StringSet{"mycode"},
      Providers{{"mycode", Features{.commands = commands, .ignore = FeatureSettings{}}}},
      StringMap{{"name", "demo"}},
      FeatureMaps{{"skill", FeatureModeConfig{FeatureMode::template_,
                                              ModeOverrides{{"a", FeatureMode::link}}}}}};
  EXPECT_EQ(config, expected);
}

TEST(ConfigRead, UnknownKeysAreSkippedAtEveryLevel) {
  // Unknown keys are skipped at the top level, in an array of tables, inside a provider, inside
  // settings and inside a feature map.
  const auto config = parse_global_config(R"(
extra = { deep = [1, 2] }
[[list]]
x = 1
[providers.p]
future = true
[providers.p.commands]
target = "t"
colour = 3
[feature-maps.command]
mode = "link"
other = "symlink"
)");
  ASSERT_TRUE(config.providers);
  EXPECT_EQ(config.providers->at("p"), Features{.commands = FeatureSettings{.target = "t"}});
  EXPECT_EQ(config.feature_maps->at("command"), (FeatureModeConfig{FeatureMode::link, {}}));
}

TEST(ConfigRead, InvalidTypesNameWhatWasFoundAndExpected) {
  struct Case {
    const char* text;
    const char* fault;
  };
  for (const Case& c : {
           // The column points at the start of the value: in `disabled = "yes"` the opening quote
           // is column 12.
           Case{"[providers.p.commands]\ndisabled = \"yes\"",
                "invalid type: string \"yes\", expected a boolean at line 2 column 12"},
           Case{"[providers]\np = \"x\"",
                "invalid type: string \"x\", expected struct Features at line 2 column 5"},
           Case{"providers.p.mcp = 1",
                "invalid type: integer `1`, expected struct FeatureSettings at line 1 column 19"},
           Case{"feature-maps.skill = [true]",
                "invalid type: sequence, expected struct FeatureModeConfig at line 1 column 22"},
           Case{"features = \"skill\"",
                "invalid type: string \"skill\", expected a sequence at line 1 column 12"},
           Case{"targets = [\"a\", 2.5]",
                "invalid type: floating point `2.5`, expected a string at line 1 column 17"},
           Case{"schema = 1.0",
                "invalid type: floating point `1.0`, expected a string at line 1 column 10"},
           Case{"variables = [\"a\"]",
                "invalid type: sequence, expected a map at line 1 column 13"},
           Case{"[variables]\nx = false",
                "invalid type: boolean `false`, expected a string at line 2 column 5"},
           Case{"providers.p.skills.hash = 1979-05-27",
                "invalid type: datetime, expected a string at line 1 column 27"},
       }) {
    EXPECT_EQ(read_fault(c.text), c.fault) << c.text;
  }
}

TEST(ConfigRead, ModesOtherThanLinkOrTemplateAreUnknownVariants) {
  // Mode names are case-sensitive, so `Link` is also an unknown variant.
  EXPECT_EQ(read_fault("[feature-maps.skill]\nmode = \"symlink\""),
            "unknown variant `symlink`, expected `link` or `template` at line 2 column 8");
  EXPECT_EQ(read_fault("[feature-maps.skill.mode-override]\na = \"Link\""),
            "unknown variant `Link`, expected `link` or `template` at line 2 column 5");
  EXPECT_EQ(read_fault("feature-maps.skill.mode = 1"),
            "invalid type: integer `1`, expected a string at line 1 column 27");
}

TEST(ConfigRead, RepeatedKeysAreDuplicateFields) {
  struct Case {
    const char* text;
    const char* fault;
  };
  for (const Case& c : {
           // Keys are compared after quoting and escapes are resolved. The column names the
           // segment that repeats: in `[ providers . p . "mcp" ]` the quote opens at column 19.
           Case{"schema = \"a\"\nschema = \"b\"", "duplicate field `schema` at line 2 column 1"},
           Case{"[providers.p.commands]\ntarget = \"x\"\n  target   =\t\"y\"",
                "duplicate field `target` at line 3 column 3"},
           Case{"[providers.p]\ncommands.target = \"x\"\n\"commands\" . 'target' = \"y\"",
                "duplicate field `target` at line 3 column 14"},
           Case{"[variables]\n\"a\\\"b\" = \"1\"\n\"a\\u0022b\" = \"2\"",
                "duplicate field `a\"b` at line 3 column 1"},
           Case{"[providers.p]\n[providers.p]", "duplicate field `p` at line 2 column 12"},
           Case{"[providers.p]\nmcp = 1\n[ providers . p . \"mcp\" ]",
                "duplicate field `mcp` at line 3 column 19"},
           Case{"features = []\nfeatures.x = 1", "duplicate field `features` at line 2 column 1"},
           Case{"variables = { \"é\" = \"1\", 'é' = \"2\" }",
                "duplicate field `é` at line 1 column 26"},
           Case{"variables = { a = \"1\", a = \"2\" }", "duplicate field `a` at line 1 column 24"},
       }) {
    EXPECT_EQ(read_fault(c.text), c.fault) << c.text;
  }
}

TEST(ConfigRead, SyntaxErrorsCarryTheReadersPosition) {
  // Syntax errors come from the TOML reader itself; only their line is pinned, not the wording
  // that follows.
  const std::string fault = read_fault("schema = \"a\"\nfeatures = [\"x\"");
  EXPECT_NE(fault.find("at line 2 column"), std::string::npos) << fault;
}

TEST(ConfigRead, RefusesNestingDeeperThanTheLimitWithoutCrashing) {
  // Builds a dotted key of 100000 `a` segments, with segment n starting at column 2n-1.
  std::string key = "a";
  for (int i = 1; i < 100000; ++i)
    key += ".a";
  // The root table and [variables] are the first two levels.
  EXPECT_EQ(read_fault("[variables]\n" + key + " = 1\n"),
            "nesting deeper than 128 levels at line 2 column 253");
  // The 18-character prefix puts the first `[` at column 19. The 127th bracket, at column 145, is
  // level 129 counting the root, `variables` and `a`'s array.
  EXPECT_EQ(read_fault("variables = { a = " + std::string(200, '[') + std::string(200, ']') + " }"),
            "nesting deeper than 128 levels at line 1 column 145");
}

TEST(ConfigRead, FirstFaultInTheTextIsReported) {
  // Both values are wrong, but only the first one in the text is reported.
  EXPECT_EQ(read_fault("targets = 1\nschema = 2"),
            "invalid type: integer `1`, expected a sequence at line 1 column 11");
}

TEST(ConfigRead, ProviderDocumentKeepsItsProviders) {
  const auto config = parse_global_config(R"(
[providers.mycode.mcp]
template = "https://registry/mycode/mcp.hbs"
target = "{{ dir.workspace }}/.mycode/mcp.json"
)");
  ASSERT_TRUE(config.providers);
  EXPECT_EQ(config.providers->at("mycode").mcp->target, "{{ dir.workspace }}/.mycode/mcp.json");
  // A document holding only providers has no features.
  EXPECT_TRUE(config.features.empty());
}

}  // namespace
}  // namespace fennowick::core::config
