// Deep merge of JSON values, the overlay winning.
#pragma once

#include <optional>

#include "utils/json_fwd.hpp"

namespace fennowick::utils::json {

/// Objects merge key by key recursively; any other overlay replaces the
/// base. Base keys keep their positions; new overlay keys follow in order.
Json deep_merge(Json base, const Json& overlay);

/// `deep_merge` that moves the overlay's values instead of copying them.
Json deep_merge(Json base, Json&& overlay);

/// `deep_merge` of the present values; an empty object when both are absent.
Json merge_optional(const std::optional<Json>& base, const std::optional<Json>& overlay);

}  // namespace fennowick::utils::json
