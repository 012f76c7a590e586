#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <toml++/toml.h>

namespace tomledit::testing {

/// Returns toml++'s reading of `text`, or nothing when toml++ rejects it.
std::optional<toml::table> read_with_tomlpp(std::string_view text);

/// Returns toml++'s reading of `table` as canonical text (sorted keys), so that two documents
/// compare equal exactly when they hold the same content (nan included).
std::string canonical(const toml::table& table);

/// Returns canonical() of toml++'s reading of `text`, or "<rejected: why>" when toml++ rejects it.
std::string canonical(std::string_view text);

/// Returns the contents of the file at `path`; throws std::runtime_error when it cannot be read.
std::string read_file(const std::string& path);

}  // namespace tomledit::testing
