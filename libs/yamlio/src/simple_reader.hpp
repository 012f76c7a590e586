#pragma once

#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

// A reader for the few forms front matter nearly always takes, far cheaper than the full reader:
// a block mapping whose keys are plain scalars at column 0 and whose values are single-line
// scalars, `[]`, `{}` or block sequences of those.
namespace yamlio::detail {

/// Returns the text's value when the text lies in that subset, exactly as the full reader gives
/// it (same types, same key order); nullopt for any other text, valid or not, which the full
/// reader then reads or rejects with its own error.
std::optional<nlohmann::ordered_json> read_simple(std::string_view text);

}  // namespace yamlio::detail
