// Writing the configuration documents as TOML text.
#pragma once

#include <string>

#include "core/config/documents.hpp"

namespace fennowick::core::config {

/// The TOML text of `config`, keys in the order `schema`, `features`,
/// `targets`, `providers`, `variables`, `feature-maps` (inside a settings
/// table `template`, `target`, `disabled`, `variables`, `hash`): `features`
/// always (empty as `[]`), every other key only when present. Throws "unable to serialize
/// configuration to TOML" over the writer's error.
std::string config_to_toml(const GlobalConfig& config);

/// The TOML text of `config`, each key only when present; an empty document
/// gives empty text. Fails like the `GlobalConfig` overload.
std::string config_to_toml(const LocalConfig& config);

}  // namespace fennowick::core::config
