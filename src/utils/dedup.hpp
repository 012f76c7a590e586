// Which provider writes a target path that several providers render for the
// same source item: the smallest provider name wins, the others are losers.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/config/documents.hpp"
#include "templates/variables.hpp"
#include "utils/error.hpp"

namespace fennowick::utils::dedup {

using Json = nlohmann::ordered_json;

/// One provider's rendered target path for one source item.
struct DedupCandidate {
  std::string provider;
  std::filesystem::path target;
};

/// The providers of one distinct target path: the winner and the others, ascending.
struct DedupGroup {
  std::filesystem::path target;
  std::string winner;
  std::vector<std::string> losers;
};

/// Whether `a` and `b` name the same target: equal component by component, with "/" and
/// "\" both separators, repeated separators and "." components after the first ignored,
/// letter case kept.
bool same_target(const std::filesystem::path& a, const std::filesystem::path& b);

/// A text that two paths share exactly when `same_target` holds for them; never fails.
std::string target_key(const std::filesystem::path& p);

/// One group per distinct target path, in the order the paths are first met; each group's
/// providers sorted byte-wise, the first being the winner. Never fails.
std::vector<DedupGroup> dedup_targets(const std::vector<DedupCandidate>& candidates);

/// "Target config not found for provider {provider}".
Error missing_target_config_error(std::string_view provider);

/// The provider's `target` rendered against the templater's base context with `context`
/// merged over it; throws `missing_target_config_error` without a `target`, and the
/// renderer's error when it does not render.
std::filesystem::path resolve_target_path(const templates::variables::Templater& templater,
                                          std::string_view provider,
                                          const core::config::FeatureSettings& settings,
                                          const std::optional<Json>& context);

/// `resolve_target_path` against `context` as it stands, a context made by
/// `templates::renderer::full_context`; fails as `resolve_target_path`.
std::filesystem::path resolve_target_path_in_context(
    const templates::variables::Templater& templater, std::string_view provider,
    const core::config::FeatureSettings& settings, const Json& context);

}  // namespace fennowick::utils::dedup
