/*
 * Exercises parse_registry, which reads a JSON registry document into a Registry mapping provider
 * slugs to entries of a path plus optional checksums, name and url. The tests pin what it accepts:
 * unknown keys at any level are skipped but still checked for strict JSON syntax, explicit nulls
 * in optional fields read as absent, and a repeated slug keeps its last entry. They also pin each
 * rejection as a single message carrying the reader's line and column, including positions reached
 * after skipping values. The entry's checksum method looks up one file, giving nullopt when that
 * file or the whole map is missing.
 */
#include "templates/registry.hpp"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/errors.hpp"

namespace fennowick::templates::registry {
namespace {

using Chain = std::vector<std::string>;
using test::error_chain_of;

using Checksums = std::map<std::string, std::string>;

// The leading spaces, tab and newline before the document are accepted, and the unknown keys
// version and tags are dropped without affecting either entry.
TEST(RegistryParse, ReadsEntriesAndSkipsUnknownKeys) {
  const Registry registry = parse_registry(R"( 	
{
  "version": {"major": [1, 2]},
  "providers": {
    "alpha": {
      "path": "/providers/alpha/provider.toml",
      "checksums": {"provider.toml": "abc", "mcp.hbs": "def"},
      "name": "Alpha",
      "url": "https://alpha.example",
      "tags": ["x"]
    },
    "beta": {"path": "providers/beta/provider.toml"}
  }
}
)");
  // Entry fields are given in the order path, checksums, name, url; beta names only its path, so
  // its other three fields are nullopt.
  const Registry expected{{
      {"alpha",
       {"/providers/alpha/provider.toml", Checksums{{"provider.toml", "abc"}, {"mcp.hbs", "def"}},
        "Alpha", "https://alpha.example"}},
      {"beta", {"providers/beta/provider.toml", std::nullopt, std::nullopt, std::nullopt}},
  }};
  EXPECT_EQ(registry, expected);
  EXPECT_EQ(registry.providers.at("alpha").checksum("mcp.hbs"), "def");
  // A file missing from an existing checksum map gives nullopt, as does an entry with no map at
  // all.
  EXPECT_EQ(registry.providers.at("alpha").checksum("skill.hbs"), std::nullopt);
  EXPECT_EQ(registry.providers.at("beta").checksum("provider.toml"), std::nullopt);
}

// Numbers beyond double range, lone surrogate escapes and integers too long for any integer type
// are syntactically valid JSON, so inside skipped values they must not fail the parse.
TEST(RegistryParse, UnknownValuesAreCheckedForSyntaxOnly) {
  const std::string entry = R"("a": {"path": "p", "x": 1e400, "y": "\ud800"})";
  for (const std::string& text : {
           std::string(R"({"v": 1e400, "providers": {}})"),
           std::string(R"({"v": "\ud800", "providers": {}})"),
           std::string(
               R"({"v": -1e-99999, "w": [123456789012345678901234567890], "providers": {}})"),
           std::string(R"({"v": {"\udfff": ["\ud800\u0041", {"k": 1E+400}]}, "providers": {}})"),
           "{\"providers\": {" + entry + "}, \"v\": \"\\ud800\"}",
       }) {
    EXPECT_NO_THROW(parse_registry(text)) << text;
  }
  // The same entry with unknown keys still yields its path.
  const Registry registry = parse_registry("{\"providers\": {" + entry + "}}");
  EXPECT_EQ(registry.providers.at("a").path, "p");
}

TEST(RegistryParse, PositionsAfterASkippedValueStay) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"{\"v\": \"\\ud800\u00e9\u00e9\", \"providers\": {\"a\": {}}}",
       "missing field `path` at line 1 column 39"},
      {"{\"v\": [1e400,\n  \"\u00e9\"],\n \"providers\": 5}",
       "invalid type: integer `5`, expected a map at line 3 column 15"},
      {"{\"v\": 1e400, \"providers\": {}} x", "trailing characters at line 1 column 31"},
  };
  for (const auto& [text, message] : cases) {
    EXPECT_EQ(error_chain_of([&] { parse_registry(text); }), Chain{message}) << text;
  }
}

// An empty providers object equals a default Registry.
TEST(RegistryParse, NullsAreAbsentAndEmptyProvidersIsFine) {
  EXPECT_EQ(parse_registry(R"({"providers": {}})"), Registry{});
  const Registry registry = parse_registry(
      R"({"providers": {"a": {"path": "p", "checksums": null, "name": null, "url": null}}})");
  EXPECT_EQ(registry.providers.at("a"),
            (ProviderRegistryEntry{"p", std::nullopt, std::nullopt, std::nullopt}));
}

// A repeated slug is not an error, unlike a repeated field inside an entry: the map holds one
// entry, the later one.
TEST(RegistryParse, ALaterSlugWins) {
  const Registry registry =
      parse_registry(R"({"providers": {"a": {"path": "first"}, "a": {"path": "second"}}})");
  ASSERT_EQ(registry.providers.size(), 1u);
  EXPECT_EQ(registry.providers.at("a").path, "second");
}

// For a missing field the position is the closing brace of the object being read, so {"other": 1}
// reports column 12. For a duplicate field it is the closing quote of the repeated key, and a url
// given twice is refused even when the first value is null.
TEST(RegistryParse, RejectsDocumentsWithTheReadersPosition) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({})", "missing field `providers` at line 1 column 2"},
      {R"({"other": 1})", "missing field `providers` at line 1 column 12"},
      {R"({"providers": {"a": {"name": "A"}}})", "missing field `path` at line 1 column 33"},
      {R"({"providers":{"a":{"path":"x"},"b":{}}})", "missing field `path` at line 1 column 37"},
      {"{\n  \"providers\": {\n    \"a\": {}\n  }\n}", "missing field `path` at line 3 column 11"},
      {R"({"providers":{"a":{"path":"x","path":"y"}}})",
       "duplicate field `path` at line 1 column 36"},
      {R"({"providers":{},"providers":{}})", "duplicate field `providers` at line 1 column 27"},
      {R"({"providers":{"a":{"path":"x","url":null,"url":"u"}}})",
       "duplicate field `url` at line 1 column 46"},
      {R"([])", "invalid type: sequence, expected struct Registry at line 1 column 0"},
      {R"("x")", "invalid type: string \"x\", expected struct Registry at line 1 column 3"},
      {R"({"providers": []})", "invalid type: sequence, expected a map at line 1 column 14"},
      {R"({"providers": null})", "invalid type: null, expected a map at line 1 column 18"},
      {R"({"providers": {"a": 5}})",
       "invalid type: integer `5`, expected struct ProviderRegistryEntry at line 1 column 21"},
      {R"({"providers":{"a":{"path":null}}})",
       "invalid type: null, expected a string at line 1 column 30"},
      {R"({"providers":{"a":{"path":"p","checksums":{"x":1}}}})",
       "invalid type: integer `1`, expected a string at line 1 column 48"},
      {R"({"providers":{"a":{"path":"p","checksums":["x"]}}})",
       "invalid type: sequence, expected a map at line 1 column 42"},
      {R"({"providers":{"a":{"path":"p","name":true}}})",
       "invalid type: boolean `true`, expected a string at line 1 column 41"},
  };
  for (const auto& [text, message] : cases) {
    EXPECT_EQ(error_chain_of([&] { parse_registry(text); }), Chain{message}) << text;
  }
}

// Trailing text, trailing commas, comments, empty or unterminated input, leading zeros, bad
// escapes, bare words, single quotes, raw tabs in strings and a leading plus sign each fail.
TEST(RegistryParse, RejectsWhatStrictJsonRejects) {
  for (const char* text : {R"({"providers": {}} x)", R"({"providers": {},})",
                           "{\"providers\": {} // note\n}", "", R"({"providers": {})",
                           // Skipped values are still checked for syntax.
                           R"({"v": 01, "providers": {}})", R"({"v": 1., "providers": {}})",
                           R"({"v": "\x", "providers": {}})", R"({"v": "\u12", "providers": {}})",
                           R"({"v": [1,], "providers": {}})",
                           R"({"v": {"a": 1,}, "providers": {}})", R"({"v": tru, "providers": {}})",
                           R"({"v": 'x', "providers": {}})", "{\"v\": \"a\tb\", \"providers\": {}}",
                           R"({"providers": {"a": {"path": "p", "x": +1}}})"}) {
    const Chain chain = error_chain_of([&] { parse_registry(text); });
    ASSERT_EQ(chain.size(), 1u) << text;
    // Only the presence of a position is checked here, not the exact wording, which differs from
    // case to case.
    EXPECT_NE(chain[0].find(" at line "), std::string::npos) << chain[0];
  }
}

}  // namespace
}  // namespace fennowick::templates::registry
