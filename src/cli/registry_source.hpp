// Where the commands that list providers download the registry from.
#pragma once

#include <string>

#include "templates/remote.hpp"

namespace fennowick::cli {

/// The registry document's address and the URL policy its download runs under.
struct RegistrySource {
  std::string url;
  templates::remote::FetchPolicy policy;
};

/// The program's source: `REGISTRY_URL` under `registry_policy()`. Never fails.
RegistrySource default_registry_source();

/// The source of a registry served under `base_url` (which ends with "/"):
/// its "v1/templates/registry.json" under a policy admitting `base_url`.
/// Never fails; tests use it for a local server.
RegistrySource registry_source_at(std::string base_url);

}  // namespace fennowick::cli
