#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "yamlio/error.hpp"
#include "yamlio/limits.hpp"

namespace yamlio {

/// Returns the value as block-style YAML ending with a line feed, keys in stored order, every
/// string quoted that would read back as another type or needs quoting; an empty object or array
/// at any level is written "{}" or "[]". parse(write(v)) equals v. Throws Error for a string or
/// key that is not valid UTF-8, for binary values and for nesting deeper than max_depth.
std::string write(const nlohmann::ordered_json& value);

}  // namespace yamlio
