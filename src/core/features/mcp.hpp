// The MCP document `mcp.jsonc`: its servers, their template context and the
// pretty JSON text of the document.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "utils/json_fwd.hpp"

namespace fennowick::core::features::mcp {

using StringMap = std::map<std::string, std::string>;
using StringList = std::vector<std::string>;

/// The optional per-server settings; each is written only when present.
struct ServerOptions {
  std::optional<bool> disabled = std::nullopt;
  std::optional<StringList> disabled_tools = std::nullopt;  // `disabledTools`
  std::optional<StringList> enabled_tools = std::nullopt;   // `enabledTools`
  std::optional<bool> required = std::nullopt;
  std::optional<std::uint64_t> startup_timeout_sec = std::nullopt;  // `startupTimeoutSec`
  std::optional<std::uint64_t> tool_timeout_sec = std::nullopt;     // `toolTimeoutSec`
  std::optional<std::string> bearer_token_env_var = std::nullopt;   // `bearerTokenEnvVar`
  std::optional<StringList> env_vars = std::nullopt;                // `envVars`
  std::optional<StringList> always_allow = std::nullopt;            // `alwaysAllow`
  std::optional<bool> auto_connect = std::nullopt;                  // `autoConnect`

  friend bool operator==(const ServerOptions&, const ServerOptions&) = default;
};

/// A server started as a local process (`type` "stdio").
struct Stdio {
  std::string command;
  StringList args;
  std::optional<std::string> cwd = std::nullopt;
  std::optional<StringMap> env = std::nullopt;
  std::optional<std::string> env_file = std::nullopt;

  friend bool operator==(const Stdio&, const Stdio&) = default;
};

/// A server reached over server-sent events (`type` "sse").
struct Sse {
  std::string url;
  std::optional<StringMap> headers = std::nullopt;

  friend bool operator==(const Sse&, const Sse&) = default;
};

/// A server reached over streamable HTTP (`type` "http").
struct Http {
  std::string url;
  std::optional<StringMap> headers = std::nullopt;

  friend bool operator==(const Http&, const Http&) = default;
};

/// One MCP server: its variant and its options, absent when any option in
/// the file did not fit.
struct ServerConfig {
  std::variant<Stdio, Sse, Http> variant;
  std::optional<ServerOptions> options = std::nullopt;

  friend bool operator==(const ServerConfig&, const ServerConfig&) = default;
};

/// The document: `$schema` and the servers by name.
struct McpFeature {
  std::string schema;  // `$schema`
  std::map<std::string, ServerConfig> servers;

  friend bool operator==(const McpFeature&, const McpFeature&) = default;
};

/// The log target of the parser's warnings.
inline constexpr const char* LOG_TARGET = "fennowick::core::features::mcp";

/// The `type` text of the server's variant: "stdio", "sse" or "http".
std::string_view server_type(const ServerConfig& server);

/// The document in `text` (JSON5); throws "failed to parse MCP config from
/// JSON" over the reader's syntax error or the record fault with its position.
/// A server with an option that does not fit loads without options, with a
/// warning that names the server and the option.
McpFeature parse_mcp_feature(std::string_view text);

/// `{"mcp": {"$schema": ..., "servers": {name: server object}}}`; never fails.
Json template_context(const McpFeature& document);

/// The document as pretty JSON (two-space indent, no final line feed);
/// throws "failed to serialize MCP config to JSON" when a text cannot be written.
std::string to_pretty_json(const McpFeature& document);

}  // namespace fennowick::core::features::mcp
