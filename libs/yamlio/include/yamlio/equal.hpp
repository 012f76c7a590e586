#pragma once

#include <nlohmann/json.hpp>

namespace yamlio {

/// Returns whether two values are the same YAML value: same kind (an integer never equals a
/// float), numbers by value (signed and unsigned integers alike, NaN equals NaN, 0.0 equals
/// -0.0), strings byte for byte, sequences element by element, mappings key by key in any order.
bool equal(const nlohmann::ordered_json& a, const nlohmann::ordered_json& b);

}  // namespace yamlio
