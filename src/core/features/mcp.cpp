/*
 * Parses an MCP configuration from JSON5 text into an McpFeature: a root object with `$schema` and
 * a `servers` map, each server an object tagged by `type` as stdio, sse or http. read_document,
 * read_servers and read_server walk down that shape; read_tag picks the variant reader, and
 * read_options then reads the shared options from the same object. Errors at any level throw and
 * surface under "failed to parse MCP config from JSON". Option misfits are the exception:
 * read_options turns them into a warning and absent options.
 */
#include "core/features/mcp.hpp"

#include <utility>

#include <fmt/format.h>
#include <json5/parse.hpp>

#include "core/features/traits.hpp"
#include "utils/error.hpp"
#include "utils/json5_record.hpp"
#include "utils/logs.hpp"

namespace fennowick::core::features::mcp {
namespace {

using json5::Member;
using json5::Value;
using namespace utils::json5_record;

// A single misfit drops every option but keeps the server; the warning says
// which option it was, so that a server the user turned off is not deployed
// on silently.
std::optional<ServerOptions> read_options(std::string_view server, const Value::Object& members) {
  ServerOptions options;
  // read_fields_or_fault returns the misfit as a fault with its key and message instead of
  // throwing, which is what lets the server itself survive.
  const auto fault = read_fields_or_fault(
      members, {
                   optional_field("disabled", options.disabled, read_bool),
                   optional_field("disabledTools", options.disabled_tools, read_string_list),
                   optional_field("enabledTools", options.enabled_tools, read_string_list),
                   optional_field("required", options.required, read_bool),
                   optional_field("startupTimeoutSec", options.startup_timeout_sec, read_u64),
                   optional_field("toolTimeoutSec", options.tool_timeout_sec, read_u64),
                   optional_field("bearerTokenEnvVar", options.bearer_token_env_var, read_string),
                   optional_field("envVars", options.env_vars, read_string_list),
                   optional_field("alwaysAllow", options.always_allow, read_string_list),
                   optional_field("autoConnect", options.auto_connect, read_bool),
               });
  if (!fault) return options;
  utils::logs::warning(LOG_TARGET,
                       fmt::format("MCP server '{}': option `{}` does not fit ({}), so none of "
                                   "the server's options are used",
                                   server, fault->key, fault->message));
  return std::nullopt;
}

enum class ServerType { http, sse, stdio };

ServerType read_server_type(const Value& value) {
  // A `type` that is not a string fails with the invalid-type error; an unknown string fails with
  // a message listing the three variants, placed at the end of the value.
  if (value.kind() != json5::Kind::string) fail_invalid_type(value, "variant identifier");
  const std::string& text = value.string();
  if (text == "http") return ServerType::http;
  if (text == "sse") return ServerType::sse;
  if (text == "stdio") return ServerType::stdio;
  fail_at(fmt::format("unknown variant `{}`, expected one of `http`, `sse`, `stdio`", text),
          value.end);
}

ServerType read_tag(const Value& server, const Value::Object& members) {
  std::optional<ServerType> type;
  // Only `type` is read here, from the whole server object; a missing `type` fails as a missing
  // field at the server.
  read_fields(members, {field("type", type, read_server_type)});
  if (!type) fail_missing_field(server, "type");
  return *type;
}

// command and args are required and go through optionals, so each absence is reported by name,
// command first; cwd, env and env_file are optional.
Stdio read_stdio(const Value& server) {
  const Value::Object& members = expect_object(server, "struct variant ServerConfig::Stdio");
  std::optional<std::string> command;
  std::optional<StringList> args;
  Stdio stdio;
  read_fields(members, {
                           field("command", command, read_string),
                           field("args", args, read_string_list),
                           optional_field("cwd", stdio.cwd, read_string),
                           optional_field("env", stdio.env, read_string_map),
                           optional_field("env_file", stdio.env_file, read_string),
                       });
  if (!command) fail_missing_field(server, "command");
  if (!args) fail_missing_field(server, "args");
  stdio.command = std::move(*command);
  stdio.args = std::move(*args);
  return stdio;
}

// Sse and Http share their keys.
template <class Remote>
Remote read_remote(const Value& server, std::string_view expected) {
  // `expected` names the variant in the invalid-type error, so Sse and Http each report their own.
  const Value::Object& members = expect_object(server, expected);
  std::optional<std::string> url;
  Remote remote;
  read_fields(members, {
                           field("url", url, read_string),
                           optional_field("headers", remote.headers, read_string_map),
                       });
  if (!url) fail_missing_field(server, "url");
  remote.url = std::move(*url);
  return remote;
}

ServerConfig read_server(std::string_view name, const Value& server) {
  const Value::Object& members = expect_object(server, "internally tagged enum ServerConfig");
  ServerConfig config;
  // The switch covers every ServerType, and read_tag throws rather than return anything else, so
  // `variant` is always set after it.
  switch (read_tag(server, members)) {
    case ServerType::stdio:
      config.variant = read_stdio(server);
      break;
    case ServerType::sse:
      config.variant = read_remote<Sse>(server, "struct variant ServerConfig::Sse");
      break;
    case ServerType::http:
      config.variant = read_remote<Http>(server, "struct variant ServerConfig::Http");
      break;
  }
  // Option keys never clash with `type` or a variant's own keys, so the
  // whole server object can be offered to them.
  config.options = read_options(name, members);
  return config;
}

std::map<std::string, ServerConfig> read_servers(const Value& value) {
  std::map<std::string, ServerConfig> servers;
  for (const Member& member : expect_object(value, "a map")) {
    // insert_or_assign keeps the last server for a repeated key, and the map orders servers by
    // name rather than by their place in the text.
    servers.insert_or_assign(member.key, read_server(member.key, member.value));
  }
  return servers;
}

McpFeature read_document(const Value& root) {
  std::optional<std::string> schema;
  std::optional<std::map<std::string, ServerConfig>> servers;
  const Value::Object& members = expect_object(root, "struct McpFeature");
  read_fields(members, {
                           field("$schema", schema, read_string),
                           field("servers", servers, read_servers),
                       });
  // Both root fields are required and are checked in this order, so a document missing both
  // reports `$schema`.
  if (!schema) fail_missing_field(root, "$schema");
  if (!servers) fail_missing_field(root, "servers");
  return McpFeature{std::move(*schema), std::move(*servers)};
}

}  // namespace

McpFeature parse_mcp_feature(std::string_view text) {
  // The JSON5 parse error and every reader error below are wrapped under this one message.
  return with_context("failed to parse MCP config from JSON",
                      [&] { return read_document(json5::parse(text, json5::Grammar::json5)); });
}

}  // namespace fennowick::core::features::mcp
