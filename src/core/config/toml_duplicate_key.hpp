// The TOML reader refuses a key defined twice in one table before any record
// reader sees it; this recovers the key from the text so that the error
// names it the way the record readers do.
#pragma once

#include <optional>
#include <string_view>

#include <toml++/toml.h>

#include "utils/error.hpp"

namespace fennowick::core::config {

/// "duplicate field `{key}` at line {l} column {c}" when `error` is the
/// reader's refusal of a redefined key in `text`; absent for any other error
/// or when the key cannot be found at the reported position.
std::optional<Error> duplicate_key_error(std::string_view text, const toml::parse_error& error);

}  // namespace fennowick::core::config
