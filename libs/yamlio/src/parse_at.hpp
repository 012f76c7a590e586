#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

namespace yamlio::detail {

/// parse() for a text that starts on line `first_line` (1-based) of a larger file, so that error
/// positions name the file's lines: the simple reader's value when it takes the text, else the
/// full reader's.
nlohmann::ordered_json parse_at(std::string_view text, int first_line);

/// parse_at() through the full reader alone, which gives every error; the value the simple
/// reader must match.
nlohmann::ordered_json parse_full(std::string_view text, int first_line);

}  // namespace yamlio::detail
