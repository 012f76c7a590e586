// The effective configuration: `config.toml` and `local.config.toml`
// rendered through the templater, read, checked and merged.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "core/config/documents.hpp"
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

/// The text of a configuration file ("config.toml", "local.config.toml") rendered through the
/// templater, which holds both files as they were when it was made; throws the renderer's
/// error. The loader sits below the templates, so its caller hands the rendering in.
using RenderConfigFile = std::function<std::string(std::string_view file_name)>;

/// Renders with `render` the "config.toml" of `workspace` and, when its application directory
/// holds one, its "local.config.toml"; reads and checks both (local first) and merges them.
/// Throws "unable to render global config" / "unable to render local config" over the
/// renderer's error, the reader's error unchanged, or "invalid local config" / "invalid
/// global config" over the feature check.
AppConfig load_app_config(const RenderConfigFile& render, const utils::path::Workspace& workspace);

}  // namespace fennowick::core::config
