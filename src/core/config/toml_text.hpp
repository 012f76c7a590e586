// The pieces of TOML text the writers share: keys bare where TOML allows and
// quoted otherwise, strings as basic strings with escapes.
#pragma once

#include <string>
#include <string_view>

namespace fennowick::core::config {

/// Whether `c` may stand in a TOML key without quotes: an ASCII letter or
/// digit, `_` or `-`.
bool is_bare_key_char(char c);

/// Whether `key` can be written without quotes: non-empty and made of
/// characters `is_bare_key_char` admits.
bool is_bare_key(std::string_view key);

/// Appends `key` as a TOML key: bare when `is_bare_key`, else a quoted basic
/// string.
void append_toml_key(std::string& out, std::string_view key);

/// Appends `text` as a TOML basic string, escaping quotes, backslashes and
/// control characters.
void append_toml_string(std::string& out, std::string_view text);

}  // namespace fennowick::core::config
