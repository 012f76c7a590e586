#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace jsonc {

/// Returns `value` as pretty JSON text (two spaces per level, ": " after keys) to stand in a line
/// indented by `indent`: every line after the first starts with `indent`, and lines end with
/// `newline`. Never fails: invalid UTF-8 in strings is written as U+FFFD.
std::string render_pretty(const nlohmann::ordered_json& value, std::string_view indent,
                          std::string_view newline = "\n");

}  // namespace jsonc
