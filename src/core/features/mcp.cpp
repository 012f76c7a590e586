#include "core/features/mcp.hpp"

#include "core/features/traits.hpp"
#include "utils/error.hpp"
#include "utils/json5_record.hpp"

#include <fmt/format.h>
#include <json5/parse.hpp>

#include <utility>

namespace fennowick::core::features::mcp {
namespace {

using json5::Member;
using json5::Value;
using namespace utils::json5_record;

template <class... Visitors>
struct Overloaded : Visitors... {
  using Visitors::operator()...;
};

void ignore_member(const Member&) {}

// Option keys in output order; they never clash with `type` or a variant's
// own keys, so the whole server object can be offered to them.
const std::initializer_list<std::string_view> OPTION_FIELDS = {
    "disabled",       "disabledTools",     "enabledTools", "required",    "startupTimeoutSec",
    "toolTimeoutSec", "bearerTokenEnvVar", "envVars",      "alwaysAllow", "autoConnect"};

void read_option(ServerOptions& options, std::size_t index, const Value& value) {
  switch (index) {
    case 0:
      options.disabled = read_optional(value, read_bool);
      break;
    case 1:
      options.disabled_tools = read_optional(value, read_string_list);
      break;
    case 2:
      options.enabled_tools = read_optional(value, read_string_list);
      break;
    case 3:
      options.required = read_optional(value, read_bool);
      break;
    case 4:
      options.startup_timeout_sec = read_optional(value, read_u64);
      break;
    case 5:
      options.tool_timeout_sec = read_optional(value, read_u64);
      break;
    case 6:
      options.bearer_token_env_var = read_optional(value, read_string);
      break;
    case 7:
      options.env_vars = read_optional(value, read_string_list);
      break;
    case 8:
      options.always_allow = read_optional(value, read_string_list);
      break;
    default:
      options.auto_connect = read_optional(value, read_bool);
  }
}

// A single misfit drops every option but keeps the server.
std::optional<ServerOptions> read_options(const Value::Object& members) {
  ServerOptions options;
  try {
    for_each_field(
        members, OPTION_FIELDS,
        [&](std::size_t index, const Member& member) { read_option(options, index, member.value); },
        ignore_member);
  } catch (const Error&) {
    return std::nullopt;
  }
  return options;
}

enum class ServerType { http, sse, stdio };

ServerType read_server_type(const Value& value) {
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
  for_each_field(
      members, {"type"},
      [&](std::size_t, const Member& member) { type = read_server_type(member.value); },
      ignore_member);
  if (!type) fail_missing_field(server, "type");
  return *type;
}

Stdio read_stdio(const Value& server) {
  const Value::Object& members = expect_object(server, "struct variant ServerConfig::Stdio");
  std::optional<std::string> command;
  std::optional<StringList> args;
  Stdio stdio;
  for_each_field(
      members, {"command", "args", "cwd", "env", "env_file"},
      [&](std::size_t index, const Member& member) {
        const Value& value = member.value;
        if (index == 0) command = read_string(value);
        if (index == 1) args = read_string_list(value);
        if (index == 2) stdio.cwd = read_optional(value, read_string);
        if (index == 3) stdio.env = read_optional(value, read_string_map);
        if (index == 4) stdio.env_file = read_optional(value, read_string);
      },
      ignore_member);
  if (!command) fail_missing_field(server, "command");
  if (!args) fail_missing_field(server, "args");
  stdio.command = std::move(*command);
  stdio.args = std::move(*args);
  return stdio;
}

// Sse and Http share their keys.
template <class Remote>
Remote read_remote(const Value& server, std::string_view expected) {
  const Value::Object& members = expect_object(server, expected);
  std::optional<std::string> url;
  Remote remote;
  for_each_field(
      members, {"url", "headers"},
      [&](std::size_t index, const Member& member) {
        if (index == 0) url = read_string(member.value);
        if (index == 1) remote.headers = read_optional(member.value, read_string_map);
      },
      ignore_member);
  if (!url) fail_missing_field(server, "url");
  remote.url = std::move(*url);
  return remote;
}

ServerConfig read_server(const Value& server) {
  const Value::Object& members = expect_object(server, "internally tagged enum ServerConfig");
  ServerConfig config;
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
  config.options = read_options(members);
  return config;
}

std::map<std::string, ServerConfig> read_servers(const Value& value) {
  std::map<std::string, ServerConfig> servers;
  for (const Member& member : expect_object(value, "a map")) {
    servers.insert_or_assign(member.key, read_server(member.value));
  }
  return servers;
}

McpFeature read_document(const Value& root) {
  std::optional<std::string> schema;
  std::optional<std::map<std::string, ServerConfig>> servers;
  for_each_field(
      expect_object(root, "struct McpFeature"), {"$schema", "servers"},
      [&](std::size_t index, const Member& member) {
        if (index == 0) schema = read_string(member.value);
        if (index == 1) servers = read_servers(member.value);
      },
      ignore_member);
  if (!schema) fail_missing_field(root, "$schema");
  if (!servers) fail_missing_field(root, "servers");
  return McpFeature{std::move(*schema), std::move(*servers)};
}

template <class T>
void put_present(Json& object, const char* key, const std::optional<T>& value) {
  if (value) object[key] = *value;
}

void put_options(Json& object, const ServerOptions& options) {
  put_present(object, "disabled", options.disabled);
  put_present(object, "disabledTools", options.disabled_tools);
  put_present(object, "enabledTools", options.enabled_tools);
  put_present(object, "required", options.required);
  put_present(object, "startupTimeoutSec", options.startup_timeout_sec);
  put_present(object, "toolTimeoutSec", options.tool_timeout_sec);
  put_present(object, "bearerTokenEnvVar", options.bearer_token_env_var);
  put_present(object, "envVars", options.env_vars);
  put_present(object, "alwaysAllow", options.always_allow);
  put_present(object, "autoConnect", options.auto_connect);
}

template <class Remote>
void put_remote(Json& object, const Remote& remote) {
  object["url"] = remote.url;
  put_present(object, "headers", remote.headers);
}

Json server_object(const ServerConfig& server) {
  Json object = Json::object();
  object["type"] = server_type(server);
  if (server.options) put_options(object, *server.options);
  std::visit(Overloaded{[&](const Stdio& stdio) {
                          object["command"] = stdio.command;
                          object["args"] = stdio.args;
                          put_present(object, "cwd", stdio.cwd);
                          put_present(object, "env", stdio.env);
                          put_present(object, "env_file", stdio.env_file);
                        },
                        [&](const Sse& sse) { put_remote(object, sse); },
                        [&](const Http& http) { put_remote(object, http); }},
             server.variant);
  return object;
}

Json document_object(const McpFeature& document) {
  Json servers = Json::object();
  // Names are unique already: append without the object's linear key lookup.
  auto& entries = servers.get_ref<Json::object_t&>();
  for (const auto& [name, server] : document.servers) {
    entries.Json::object_t::Container::emplace_back(name, server_object(server));
  }
  Json object = Json::object();
  object["$schema"] = document.schema;
  object["servers"] = std::move(servers);
  return object;
}

}  // namespace

std::string_view server_type(const ServerConfig& server) {
  return std::visit(
      Overloaded{[](const Stdio&) { return "stdio"; }, [](const Sse&) { return "sse"; },
                 [](const Http&) { return "http"; }},
      server.variant);
}

McpFeature parse_mcp_feature(std::string_view text) {
  return with_context("failed to parse MCP config from JSON",
                      [&] { return read_document(json5::parse(text, json5::Grammar::json5)); });
}

Json template_context(const McpFeature& document) {
  return traits::feature_context(FeatureKind::mcp, document_object(document));
}

std::string to_pretty_json(const McpFeature& document) {
  return with_context("failed to serialize MCP config to JSON", [&] {
    return document_object(document).dump(2, ' ', false, Json::error_handler_t::strict);
  });
}

}  // namespace fennowick::core::features::mcp
