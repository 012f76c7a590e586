// Small text helpers shared across modules.
#pragma once

#include <string_view>

namespace fennowick::utils::text {

/// Whether `bytes` is well-formed UTF-8.
bool is_valid_utf8(std::string_view bytes);

}  // namespace fennowick::utils::text
