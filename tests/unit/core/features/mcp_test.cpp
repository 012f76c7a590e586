/*
 * Covers the MCP feature. parse_mcp_feature reads JSON5 text into an McpFeature holding a schema
 * string and servers by name; each server is a stdio, http or sse variant plus optional shared
 * options. template_context and to_pretty_json turn the document back into JSON, and the tests pin
 * their key order. A parse fault gives an outer message and a cause that names the field, line and
 * column, whereas a bad option only drops all of that server's options and logs one warning.
 */
#include "core/features/mcp.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/captured_log.hpp"
#include "support/errors.hpp"
#include "support/temp_dir.hpp"
#include "utils/logs.hpp"

namespace fennowick::core::features::mcp {
namespace {

using test::error_chain_of;

// The outer message that begins the chain of every parse failure.
const char* const PARSE_FAILED = "failed to parse MCP config from JSON";

// Parses the text and returns one server's object from the template context, found under
// mcp.servers.
Json server_context(std::string_view text, const std::string& name) {
  return template_context(parse_mcp_feature(text))["mcp"]["servers"][name];
}

// Collects keys in the object's own iteration order, so tests can check the order in which the
// context was built.
std::vector<std::string> key_order(const Json& object) {
  std::vector<std::string> keys;
  for (auto it = object.begin(); it != object.end(); ++it)
    keys.push_back(it.key());
  return keys;
}

TEST(McpParse, ReadsJson5WithCommentsAndTrailingCommas) {
  // Unquoted keys, single quotes, comments and trailing commas are all accepted, and the unknown
  // top-level key extra is ignored.
  const McpFeature document = parse_mcp_feature(R"(
// servers the agents know
{
  $schema: 'https://example.test/mcp.schema.json',
  servers: {
    /* local */ files: {type: "stdio", command: "npx", args: ["-y", 'fs',],
      cwd: "{{dir.workspace}}", env: {TOKEN: "t"}, env_file: ".env",},
    "web": {type: 'http', url: "https://example.test/mcp", headers: {A: "b"}},
    events: {type: "sse", url: "https://example.test/sse"},
  },
  extra: [1, 2],
}
)");
  EXPECT_EQ(document.schema, "https://example.test/mcp.schema.json");
  ASSERT_EQ(document.servers.size(), 3U);
  const ServerConfig& files = document.servers.at("files");
  EXPECT_EQ(server_type(files), "stdio");
  // The underscored env_file key fills the stdio env-file field.
  EXPECT_EQ(std::get<Stdio>(files.variant),
            (Stdio{"npx", {"-y", "fs"}, "{{dir.workspace}}", StringMap{{"TOKEN", "t"}}, ".env"}));
  // With no options given, options holds an empty ServerOptions rather than nullopt.
  EXPECT_EQ(files.options, ServerOptions{});
  EXPECT_EQ(std::get<Http>(document.servers.at("web").variant),
            (Http{"https://example.test/mcp", StringMap{{"A", "b"}}}));
  // Leaving out headers parses as nullopt.
  EXPECT_EQ(std::get<Sse>(document.servers.at("events").variant),
            (Sse{"https://example.test/sse", std::nullopt}));
}

TEST(McpParse, RecordFaultsNameTheFieldAndPosition) {
  struct Case {
    const char* text;
    const char* cause;
  };
  // Columns count from 1. A duplicate points at the end of the repeated key: in the third case the
  // second servers key spans columns 29 to 35. A missing field points at the closing brace of the
  // object that lacks it. Only the exact lower-case type names are accepted, and type may come
  // after the other keys.
  const Case cases[] = {
      {"{servers: {}}", "missing field `$schema` at line 1 column 13"},
      {"{$schema: 's'}", "missing field `servers` at line 1 column 14"},
      {"{$schema: 's', servers: {}, servers: {}}", "duplicate field `servers` at line 1 column 35"},
      {"{$schema: 1, servers: {}}",
       "invalid type: integer `1`, expected a string at line 1 column 11"},
      {"[1]", "invalid type: sequence, expected struct McpFeature at line 1 column 1"},
      {"{$schema: 's', servers: []}", "invalid type: sequence, expected a map at line 1 column 25"},
      {"{$schema: 's', servers: {a: 'x'}}",
       "invalid type: string \"x\", expected internally tagged enum ServerConfig at line 1 column "
       "31"},
      {"{$schema: 's', servers: {a: {type: 'ws', url: 'u'}}}",
       "unknown variant `ws`, expected one of `http`, `sse`, `stdio` at line 1 column 39"},
      {"{$schema: 's', servers: {a: {type: 'Stdio', command: 'c', args: []}}}",
       "unknown variant `Stdio`, expected one of `http`, `sse`, `stdio` at line 1 column 42"},
      {"{$schema: 's', servers: {a: {type: 5}}}",
       "invalid type: integer `5`, expected variant identifier at line 1 column 36"},
      {"{$schema: 's', servers: {a: {url: 'u'}}}", "missing field `type` at line 1 column 38"},
      {"{$schema: 's', servers: {a: {type: 'sse', url: 'u', type: 'sse'}}}",
       "duplicate field `type` at line 1 column 56"},
      {"{$schema: 's', servers: {a: {type: 'stdio', command: 'c'}}}",
       "missing field `args` at line 1 column 57"},
      {"{$schema: 's', servers: {a: {args: [], type: 'stdio'}}}",
       "missing field `command` at line 1 column 53"},
      {"{$schema: 's', servers: {a: {type: 'http'}}}", "missing field `url` at line 1 column 42"},
      {"{$schema: 's', servers: {a: {type: 'stdio', command: 'c', args: ['x', 1]}}}",
       "invalid type: integer `1`, expected a string at line 1 column 71"},
      {"{$schema: 's', servers: {a: {type: 'stdio', command: 'c', args: [], env: {K: true}}}}",
       "invalid type: boolean `true`, expected a string at line 1 column 81"},
      {"{$schema: 's', servers: {a: {type: 'sse', url: 'u', url: 'v'}}}",
       "duplicate field `url` at line 1 column 55"},
      {"{$schema: 's', servers: {a: {type: 'http', url: null}}}",
       "invalid type: null, expected a string at line 1 column 52"},
      {"{$schema: 's',\n servers: {\n  a: {type: 'stdio', command: 7, args: []}}}",
       "invalid type: integer `7`, expected a string at line 3 column 31"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(error_chain_of([&] { parse_mcp_feature(c.text); }),
              (std::vector<std::string>{PARSE_FAILED, c.cause}))
        << c.text;
  }
}

TEST(McpParse, SyntaxErrorCarriesTheReadersDescription) {
  // Only the position suffix is pinned; the rest of the reader's description for a truncated text
  // is left unchecked.
  const auto chain = error_chain_of([] { parse_mcp_feature("{$schema: 's', servers: {"); });
  ASSERT_EQ(chain.size(), 2U);
  EXPECT_EQ(chain[0], PARSE_FAILED);
  EXPECT_NE(chain[1].find(" at line 1 column "), std::string::npos) << chain[1];
}

TEST(McpParse, LaterServerOfARepeatedNameWins) {
  // Unlike a repeated field, a repeated server name is not an error: the later entry replaces the
  // earlier one, even with a different type.
  const McpFeature document = parse_mcp_feature(
      "{$schema: 's', servers: {a: {type: 'sse', url: 'first'}, a: {type: 'http', url: "
      "'second'}}}");
  ASSERT_EQ(document.servers.size(), 1U);
  EXPECT_EQ(std::get<Http>(document.servers.at("a").variant).url, "second");
}

TEST(McpParse, NullOptionalKeysAreAbsentAndUnknownSpellingsIgnored) {
  // Null optional fields read as absent, and envFile and Disabled are not recognized spellings, so
  // they are ignored. disabled: null leaves disabled unset, while required: false is kept.
  const McpFeature document = parse_mcp_feature(
      "{$schema: 's', servers: {a: {type: 'stdio', command: 'c', args: [], cwd: null, env: null,"
      " envFile: '.env', Disabled: true, disabled: null, required: false}}}");
  const ServerConfig& server = document.servers.at("a");
  EXPECT_EQ(std::get<Stdio>(server.variant),
            (Stdio{"c", {}, std::nullopt, std::nullopt, std::nullopt}));
  ServerOptions expected;
  expected.required = false;
  EXPECT_EQ(server.options, expected);
  // A null cwd and the unknown envFile leave no key at all in the context.
  EXPECT_EQ(key_order(server_context(
                "{$schema: 's', servers: {a: {type: 'stdio', command: 'c', args: [], cwd: null,"
                " envFile: '.env'}}}",
                "a")),
            (std::vector<std::string>{"type", "command", "args"}));
}

// The warning records parsing `text` reports.
std::string warning_records(const std::string& text) {
  return test::captured_log(utils::logs::Level::warn, [&] { parse_mcp_feature(text); });
}

TEST(McpOptions, OneMisfitDropsEveryOptionButKeepsTheServerWithAWarning) {
  struct Case {
    const char* options;
    const char* warning;
  };
  // Every case is a wrongly typed or repeated option. The warning names the option that failed and
  // quotes its cause with the position.
  const std::string prefix = "[ WARN] MCP server 'a': option ";
  const std::string suffix = ", so none of the server's options are used\n";
  // Timeouts must be whole, non-negative numbers written without a fraction: -1, 30.0, 1.5 and
  // Infinity all fail, and Infinity is shown as inf.
  const Case misfits[] = {
      {"disabled: 'yes', autoConnect: true",
       "`disabled` does not fit (invalid type: string \"yes\", expected a boolean at line 1 "
       "column 83)"},
      {"startupTimeoutSec: -1, autoConnect: true",
       "`startupTimeoutSec` does not fit (invalid value: integer `-1`, expected u64 at line 1 "
       "column 89)"},
      {"startupTimeoutSec: 30.0, autoConnect: true",
       "`startupTimeoutSec` does not fit (invalid type: floating point `30.0`, expected u64 at "
       "line 1 column 91)"},
      {"toolTimeoutSec: Infinity",
       "`toolTimeoutSec` does not fit (invalid type: floating point `inf`, expected u64 at line 1 "
       "column 92)"},
      {"toolTimeoutSec: 1.5, autoConnect: true",
       "`toolTimeoutSec` does not fit (invalid type: floating point `1.5`, expected u64 at line 1 "
       "column 87)"},
      {"enabledTools: ['a', 2], autoConnect: true",
       "`enabledTools` does not fit (invalid type: integer `2`, expected a string at line 1 "
       "column 89)"},
      {"autoConnect: true, autoConnect: true",
       "`autoConnect` does not fit (duplicate field `autoConnect` at line 1 column 98)"},
      {"bearerTokenEnvVar: 5, autoConnect: true",
       "`bearerTokenEnvVar` does not fit (invalid type: integer `5`, expected a string at line 1 "
       "column 88)"},
  };
  for (const Case& c : misfits) {
    const std::string text =
        std::string("{$schema: 's', servers: {a: {type: 'stdio', command: 'c', args: [], ") +
        c.options + "}}}";
    const McpFeature document = parse_mcp_feature(text);
    // The server itself is kept, and its context holds only type and the variant's own keys.
    EXPECT_EQ(document.servers.at("a").options, std::nullopt) << c.options;
    EXPECT_EQ(key_order(server_context(text, "a")),
              (std::vector<std::string>{"type", "command", "args"}))
        << c.options;
    EXPECT_EQ(warning_records(text), prefix + c.warning + suffix) << c.options;
  }
  // Unknown spellings, and a null disabled beside a valid required, log no warning.
  EXPECT_EQ(warning_records("{$schema: 's', servers: {a: {type: 'sse', url: 'u', required: "
                            "true, Disabled: 'yes', disabled: null}}}"),
            "");
}

TEST(McpContext, ServerKeysFollowTypeThenOptionsThenOwnKeys) {
  const Json server = server_context(
      "{$schema: 's', servers: {a: {args: ['x'], disabled: true, command: 'c',"
      " startupTimeoutSec: 30, type: 'stdio'}}}",
      "a");
  // Whatever the input order, type comes first, then any options that are set, then the variant's
  // own keys.
  EXPECT_EQ(key_order(server),
            (std::vector<std::string>{"type", "disabled", "startupTimeoutSec", "command", "args"}));
  // A whole-number timeout is stored as an unsigned number, not a signed or floating one.
  EXPECT_TRUE(server["startupTimeoutSec"].is_number_unsigned());
  EXPECT_EQ(server["startupTimeoutSec"], 30);

  const Json every = server_context(
      "{$schema: 's', servers: {h: {autoConnect: false, alwaysAllow: ['a'], envVars: ['E'],"
      " bearerTokenEnvVar: 'T', toolTimeoutSec: 18446744073709551615, startupTimeoutSec: 0,"
      " required: true, enabledTools: [], disabledTools: ['d'], disabled: false,"
      " headers: {X: 'y'}, url: 'u', type: 'http'}}}",
      "h");
  // This is the full option order, from disabled through autoConnect, followed by the http keys
  // url and headers.
  EXPECT_EQ(key_order(every), (std::vector<std::string>{
                                  "type", "disabled", "disabledTools", "enabledTools", "required",
                                  "startupTimeoutSec", "toolTimeoutSec", "bearerTokenEnvVar",
                                  "envVars", "alwaysAllow", "autoConnect", "url", "headers"}));
  // The largest 64-bit unsigned value, 2^64 - 1, comes through without loss.
  EXPECT_EQ(every["toolTimeoutSec"].get<std::uint64_t>(), 18446744073709551615ULL);
}

TEST(McpContext, DocumentUnderMcpWithSchemaFirst) {
  // $schema is written first even though it comes second in the input.
  const Json context = template_context(parse_mcp_feature("{servers: {}, $schema: 's'}"));
  EXPECT_EQ(context.dump(), R"({"mcp":{"$schema":"s","servers":{}}})");
}

TEST(McpPrettyJson, TwoSpaceIndentEmptyContainersAndNoFinalLineFeed) {
  // The indent is two spaces, an empty object prints as {} on one line, and no line feed follows
  // the last brace.
  EXPECT_EQ(to_pretty_json(parse_mcp_feature("{$schema: 's', servers: {}}")),
            "{\n  \"$schema\": \"s\",\n  \"servers\": {}\n}");
  const McpFeature document = parse_mcp_feature(
      "{$schema: 's', servers: {b: {type: 'sse', url: 'u\"\\n', headers: {}},"
      " a: {type: 'stdio', command: 'c', args: [], env: {K: 'v'}, required: true}}}");
  // Server a prints before b although b came first in the text. Each server keeps the context key
  // order, and the quote and line feed in the url are escaped.
  EXPECT_EQ(to_pretty_json(document), R"({
  "$schema": "s",
  "servers": {
    "a": {
      "type": "stdio",
      "required": true,
      "command": "c",
      "args": [],
      "env": {
        "K": "v"
      }
    },
    "b": {
      "type": "sse",
      "url": "u\"\n",
      "headers": {}
    }
  }
})");
}

TEST(McpPrettyJson, ReadsBackAsTheSameDocument) {
  const McpFeature document = parse_mcp_feature(
      "{$schema: 's', servers: {a: {type: 'stdio', command: 'c', args: ['1'], cwd: 'w',"
      " env_file: 'f', envVars: ['E'], toolTimeoutSec: 9},"
      " b: {type: 'http', url: 'u', headers: {H: 'v'}, autoConnect: false}}}");
  // Parsing the pretty output gives an equal document, so every field the writer emits reads back
  // with the same meaning.
  EXPECT_EQ(parse_mcp_feature(to_pretty_json(document)), document);
}

TEST(McpPrettyJson, TextThatIsNotUtf8FailsToSerialize) {
  McpFeature document{"s", {}};
  // An invalid UTF-8 byte in the url makes serialization fail with the outer message checked
  // below.
  document.servers["a"] = ServerConfig{Sse{"\xff", std::nullopt}, std::nullopt};
  const auto chain = error_chain_of([&] { to_pretty_json(document); });
  ASSERT_FALSE(chain.empty());
  EXPECT_EQ(chain[0], "failed to serialize MCP config to JSON");
}

}  // namespace
}  // namespace fennowick::core::features::mcp
