// Reading a provider's feature tables from TOML nodes. Unknown keys are
// skipped at every level; every other fault ends the read.
#pragma once

#include <toml++/toml.h>

#include "core/config/documents.hpp"

namespace fennowick::core::config {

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

}  // namespace fennowick::core::config
