// The effective configuration: `config.toml` and `local.config.toml`
// rendered through the templater, read, checked and merged.
#pragma once

#include <string>

#include "core/config/documents.hpp"
#include "templates/templater_fwd.hpp"
#include "utils/path.hpp"

namespace fennowick::core::config {

/// The registry base URL followed by "schemas/config.schema.json".
std::string default_schema();

/// The document that stands in for a missing `local.config.toml`: only the
/// default `schema`. Never fails.
LocalConfig default_local_config();

/// Throws "Invalid feature: {name}. Valid features are: command, instruction,
/// mcp, skill, agent-ignore" for the first entry that is not the text form
/// of a feature kind.
void check_feature_names(const StringSet& features);

/// `local` merged over `global` key by key: `schema` local, else global,
/// else the default; `features` and `targets` the local set when present;
/// `providers`, `variables` and `feature-maps` united, local winning.
/// Never fails.
AppConfig merge_app_config(GlobalConfig global, LocalConfig local);

/// Renders the "config.toml" of `workspace` and, when its application directory holds one,
/// its "local.config.toml", through `templater`, which was made for `workspace` and holds
/// both files as they were then; reads and checks both (local first) and merges them.
/// Throws "unable to render global config" / "unable to render local config" over the
/// renderer's error, the reader's error unchanged, or "invalid local config" / "invalid
/// global config" over the feature check.
AppConfig load_app_config(const templates::variables::Templater& templater,
                          const utils::path::Workspace& workspace);

}  // namespace fennowick::core::config
