// How a feature item is deployed: linked, or rendered as a template.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "utils/error.hpp"

namespace fennowick::core::config {

/// Deploy mode of a feature item, in its fixed order.
enum class FeatureMode { link, template_ };

/// The text form: "link" or "template".
std::string_view feature_mode_text(FeatureMode mode);

/// Reads "link" or "template" exactly; any other text throws
/// `unknown_feature_mode_error`.
FeatureMode parse_feature_mode(std::string_view text);

/// Same as `parse_feature_mode`, for a reader that hands over its string.
FeatureMode feature_mode_from_string(std::string text);

/// "unknown variant `{value}`, expected `link` or `template`".
Error unknown_feature_mode_error(std::string_view value);

/// The JSON string "link" or "template".
nlohmann::ordered_json feature_mode_to_json_value(FeatureMode mode);

/// The mode a kind gets without configuration: link for "skill" and
/// "agent-ignore", template for any other text.
FeatureMode default_feature_mode(std::string_view kind_text);

}  // namespace fennowick::core::config
