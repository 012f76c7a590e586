#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

#include "yamlio/error.hpp"
#include "yamlio/limits.hpp"

namespace yamlio {

/// Reads one YAML document into JSON: plain scalars typed by the YAML 1.2 core schema, quoted and
/// block scalars as strings, mappings in document order; an empty text gives null. Throws Error
/// (with line and column) on invalid YAML, a second document, a non-scalar, null or alias mapping
/// key, a repeated key, a tag other than the core ones, an integer beyond 64 bits, a recursive
/// alias, nesting deeper than max_depth ("nesting deeper than N levels", at the line of the node
/// that crossed it), or aliases whose copies outgrow a budget of bytes proportional to the text
/// (at the line of the alias or anchor that crossed it).
nlohmann::ordered_json parse(std::string_view text);

}  // namespace yamlio
