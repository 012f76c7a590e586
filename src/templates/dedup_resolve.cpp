/*
 * Resolves the target path one provider renders for an item, failing with a provider-named error
 * when that provider has no target setting.
 */
#include "templates/dedup_resolve.hpp"

#include <fmt/format.h>

#include "templates/renderer.hpp"

namespace fennowick::utils::dedup {

Error missing_target_config_error(std::string_view provider) {
  return Error(fmt::format("Target config not found for provider {}", provider));
}

std::filesystem::path resolve_target_path(const templates::variables::Templater& templater,
                                          std::string_view provider,
                                          const core::config::FeatureSettings& settings,
                                          const Json& context) {
  // The check comes before rendering, so a provider without a `target` never reaches the renderer
  // and the error names the provider.
  if (!settings.target) throw missing_target_config_error(provider);
  return templates::renderer::render_target_path(templater, *settings.target, context);
}

}  // namespace fennowick::utils::dedup
