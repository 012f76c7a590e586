/*
 * Turns an MCP document into the JSON object form that both the template context and the pretty
 * text are built from. `document_object` gives `$schema` and `servers`, and each server comes from
 * `server_object`. That writes `type`, then any present options, then the fields of its variant
 * through `put_present` and `put_remote`, so an absent optional leaves no key. `template_context`
 * wraps that object under the feature's context key. `to_pretty_json` dumps it with a strict error
 * handler inside the serialize error context.
 */
#include <utility>

#include <nlohmann/json.hpp>

#include "core/features/mcp.hpp"
#include "core/features/traits.hpp"
#include "utils/error.hpp"
#include "utils/overloaded.hpp"

namespace fennowick::core::features::mcp {
namespace {

using utils::Overloaded;

// The server object form, shared by the template context and the pretty JSON.

template <class T>
void put_present(Json& object, const char* key, const std::optional<T>& value) {
  // An absent optional writes no key at all, never a null; a present but empty list still writes
  // `[]`.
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
  // A server without options writes none of the option keys, only `type` and its variant's fields.
  if (server.options) put_options(object, *server.options);
  std::visit(Overloaded{[&](const Stdio& stdio) {
                          // `command` and `args` are always written, `args` as `[]` when empty;
                          // the other stdio fields appear only when present.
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
  // `std::map` visits the names in sorted order, so the servers come out sorted by name.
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

Json template_context(const McpFeature& document) {
  return traits::feature_context(FeatureKind::mcp, document_object(document));
}

std::string to_pretty_json(const McpFeature& document) {
  return with_context("failed to serialize MCP config to JSON", [&] {
    // Indent of two spaces with non-ASCII text written raw; `strict` makes a string that is not
    // valid UTF-8 throw instead of being replaced, which surfaces as the serialize failure.
    return document_object(document).dump(2, ' ', false, Json::error_handler_t::strict);
  });
}

}  // namespace fennowick::core::features::mcp
