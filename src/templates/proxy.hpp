// Which proxy a download goes through, chosen from the environment.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace fennowick::templates::proxy {

/// Reads one environment variable: its value, absent when it is not set.
using EnvLookup = std::function<std::optional<std::string>(std::string_view name)>;

/// The proxy settings of one download.
struct ProxySettings {
  /// The proxy's address; absent for a direct connection.
  std::optional<std::string> proxy;
  /// The hosts reached directly, as the environment lists them; empty for none.
  std::string no_proxy;

  friend bool operator==(const ProxySettings&, const ProxySettings&) = default;
};

/// The settings `env` asks for: the first of ALL_PROXY, HTTPS_PROXY and
/// HTTP_PROXY that is set (each name in upper, then lower case; an empty value
/// counts as unset), and the exceptions of NO_PROXY, else no_proxy. Never fails.
ProxySettings from_environment(const EnvLookup& env);

}  // namespace fennowick::templates::proxy
