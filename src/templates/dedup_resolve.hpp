// The target path one provider renders for a source item, the input of the
// de-duplication in utils/dedup.hpp.
#pragma once

#include <filesystem>
#include <string_view>

#include "core/config/documents.hpp"
#include "templates/templater_fwd.hpp"
#include "utils/error.hpp"
#include "utils/json_fwd.hpp"

namespace fennowick::utils::dedup {

/// "Target config not found for provider {provider}".
Error missing_target_config_error(std::string_view provider);

/// The provider's `target` rendered against `context` as it stands, a context made by
/// `templates::renderer::full_context`; throws `missing_target_config_error` without a
/// `target`, and the renderer's error when it does not render.
std::filesystem::path resolve_target_path(const templates::variables::Templater& templater,
                                          std::string_view provider,
                                          const core::config::FeatureSettings& settings,
                                          const Json& context);

}  // namespace fennowick::utils::dedup
