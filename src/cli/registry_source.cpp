/*
 * Builds the RegistrySource that provider listings download from: the program's default, or one
 * for any base URL.
 */
#include "cli/registry_source.hpp"

#include <utility>

namespace fennowick::cli {

RegistrySource default_registry_source() {
  return RegistrySource{templates::remote::REGISTRY_URL.get(),
                        templates::remote::registry_policy()};
}

// The URL is built from `base_url` before it is moved into the policy. No slash is added, so a
// base "B/" gives "B/v1/templates/registry.json".
RegistrySource registry_source_at(std::string base_url) {
  std::string url = base_url + "v1/templates/registry.json";
  return RegistrySource{std::move(url), templates::remote::FetchPolicy{std::move(base_url)}};
}

}  // namespace fennowick::cli
