// Reading the configuration documents from TOML text. Unknown keys are
// skipped at every level; every other fault ends the read.
#pragma once

#include <string_view>

#include <toml++/toml.h>

#include "core/config/documents.hpp"

namespace fennowick::core::config {

/// The document of `config.toml` (or a `provider.toml`); throws "unable to
/// deserialize configuration from TOML" over the reader's message, which
/// ends with the position of the fault.
GlobalConfig parse_global_config(std::string_view text);

/// The document of `local.config.toml`; fails like `parse_global_config`.
LocalConfig parse_local_config(std::string_view text);

/// One provider's `Features` table; throws the reader's message when the
/// value is not a table ("struct Features") or a setting is of the wrong type.
Features read_features(const toml::node& node);

/// One `FeatureSettings` table; throws the reader's message when the value
/// is not a table ("struct FeatureSettings") or a field has the wrong type.
FeatureSettings read_feature_settings(const toml::node& node);

/// One `feature-maps` entry; throws the reader's message when the value is
/// not a table ("struct FeatureModeConfig") or a mode is other than "link" or
/// "template".
FeatureModeConfig read_feature_mode_config(const toml::node& node);

/// Rethrows the exception being handled under "unable to deserialize
/// configuration from TOML". Only valid inside a catch block.
[[noreturn]] void toml_deserialize_error();

}  // namespace fennowick::core::config
