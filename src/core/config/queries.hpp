// Questions the deployment engine asks of the effective configuration.
// They only read the configuration and never fail.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/config/documents.hpp"
#include "core/features/feature_kind.hpp"

namespace fennowick::core::config {

/// Provider name -> its settings for one feature kind.
using ProviderSettings = std::map<std::string, FeatureSettings, std::less<>>;

/// Whether `features` holds the text form of `kind` exactly.
bool is_feature_enabled(const AppConfig& config, features::FeatureKind kind);

/// A copy of the settings under the `Features` key of `kind`, or absent.
std::optional<FeatureSettings> feature_settings_for(const Features& features,
                                                    features::FeatureKind kind);

/// Every provider of `providers` with settings for `kind` that are not
/// `disabled`; empty when the kind is not enabled or there are no providers.
ProviderSettings provider_targets(const AppConfig& config, features::FeatureKind kind);

/// The mode of `item` of the kind named `feature`: its `mode-override`, else
/// its entry's `mode`, else link for "skill" and "agent-ignore" and template
/// for any other text.
FeatureMode feature_mode(const AppConfig& config, std::string_view feature,
                         std::optional<std::string_view> item);

}  // namespace fennowick::core::config
