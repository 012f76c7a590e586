/*
 * Field-by-field overlay of provider feature settings, used when a local provider entry is laid
 * over a global one.
 */
#include "core/config/settings_merge.hpp"

namespace fennowick::core::config {
namespace {

template <class T>
std::optional<T> overlay_or_base(const std::optional<T>& base, const std::optional<T>& overlay) {
  // Returns a copy of whichever is present, preferring the overlay.
  return overlay ? overlay : base;
}

}  // namespace

FeatureSettings merge_feature_settings(const FeatureSettings& base,
                                       const FeatureSettings& overlay) {
  return FeatureSettings{overlay_or_base(base.template_, overlay.template_),
                         overlay_or_base(base.target, overlay.target),
                         overlay_or_base(base.disabled, overlay.disabled),
                         merge_tables(base.variables, overlay.variables),
                         overlay_or_base(base.hash, overlay.hash),
                         overlay.target ? overlay.target_from_provider : base.target_from_provider};
}

std::optional<FeatureSettings> merge_optional_feature_settings(
    const std::optional<FeatureSettings>& base, const std::optional<FeatureSettings>& overlay) {
  // Only when both are present is a field-level merge needed.
  if (base && overlay) return merge_feature_settings(*base, *overlay);
  return overlay_or_base(base, overlay);
}

}  // namespace fennowick::core::config
