// Reading the configuration documents from TOML text. Unknown keys are
// skipped at every level; every other fault ends the read.
#pragma once

#include <filesystem>
#include <string_view>

#include "core/config/documents.hpp"

namespace fennowick::core::config {

/// The document of `config.toml` (or a `provider.toml`); throws "unable to
/// deserialize configuration from TOML" over the reader's message, which
/// ends with the position of the fault.
GlobalConfig parse_global_config(std::string_view text);

/// The document of `local.config.toml`; fails like `parse_global_config`.
LocalConfig parse_local_config(std::string_view text);

/// `parse_global_config` of the text read from `file`; throws "unable to parse {file}" over
/// its error, so that a line and column say which file they are in.
GlobalConfig parse_global_config(std::string_view text, const std::filesystem::path& file);

/// `parse_local_config` of the text read from `file`; fails like the global one.
LocalConfig parse_local_config(std::string_view text, const std::filesystem::path& file);

/// Rethrows the exception being handled under "unable to deserialize
/// configuration from TOML". Only valid inside a catch block.
[[noreturn]] void toml_deserialize_error();

}  // namespace fennowick::core::config
