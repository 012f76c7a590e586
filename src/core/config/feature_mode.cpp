/*
 * Converts FeatureMode to and from its text and JSON forms, and gives the mode a kind takes
 * without configuration.
 */
#include "core/config/feature_mode.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace fennowick::core::config {

std::string_view feature_mode_text(FeatureMode mode) {
  // Any value other than link gives "template".
  return mode == FeatureMode::link ? "link" : "template";
}

FeatureMode parse_feature_mode(std::string_view text) {
  if (text == "link") return FeatureMode::link;
  if (text == "template") return FeatureMode::template_;
  // Matching is exact: "Link" or " link" throws.
  throw unknown_feature_mode_error(text);
}

FeatureMode feature_mode_from_string(std::string text) {
  return parse_feature_mode(text);
}

Error unknown_feature_mode_error(std::string_view value) {
  return Error(fmt::format("unknown variant `{}`, expected `link` or `template`", value));
}

nlohmann::ordered_json feature_mode_to_json_value(FeatureMode mode) {
  return std::string(feature_mode_text(mode));
}

FeatureMode default_feature_mode(std::string_view kind_text) {
  // For example, "skill" gives link, and "mcp" or an unknown kind gives template.
  return kind_text == "skill" || kind_text == "agent-ignore" ? FeatureMode::link
                                                             : FeatureMode::template_;
}

}  // namespace fennowick::core::config
