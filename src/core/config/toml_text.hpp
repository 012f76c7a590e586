// TOML text of a table: keys bare where TOML allows and quoted otherwise,
// strings as basic strings with escapes, nested tables under dotted headers.
#pragma once

#include <string>
#include <string_view>

#include <toml++/toml.h>

namespace fennowick::core::config {

/// `table` as TOML text: its plain values first, then one header per
/// sub-table that holds plain values or nothing (a table holding only tables
/// gets no header of its own), tables separated by an empty line; ends with
/// a line break unless empty. Never fails.
std::string format_toml(const toml::table& table);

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
