/*
 * Chooses a download's proxy from environment variables read through the given lookup. Each
 * setting takes the first name, in a fixed order, whose value is set and not empty.
 */
#include "templates/proxy.hpp"

#include <initializer_list>

namespace fennowick::templates::proxy {
namespace {

// The first of `names` whose value is set and not empty.
std::optional<std::string> first_set(const EnvLookup& env,
                                     std::initializer_list<std::string_view> names) {
  for (const std::string_view name : names) {
    if (auto value = env(name); value && !value->empty()) return value;
  }
  return std::nullopt;
}

}  // namespace

ProxySettings from_environment(const EnvLookup& env) {
  ProxySettings settings;
  settings.proxy = first_set(
      env, {"ALL_PROXY", "all_proxy", "HTTPS_PROXY", "https_proxy", "HTTP_PROXY", "http_proxy"});
  // Both names unset or empty give an empty list.
  settings.no_proxy = first_set(env, {"NO_PROXY", "no_proxy"}).value_or("");
  return settings;
}

}  // namespace fennowick::templates::proxy
