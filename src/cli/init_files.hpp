// The files `init` writes into a new application directory: the
// configuration text and the fixed list of sample files.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/options.hpp"

namespace fennowick::cli::init_files {

/// One file of the scaffold: its path under `.fennowick`, its content and
/// when it is left out.
struct ScaffoldEntry {
  std::string_view path;
  std::string_view content;
  /// Null: always written.
  bool (*skip)(const InitOptions& options);
};

/// The eleven scaffold entries in the order they are written.
const std::vector<ScaffoldEntry>& scaffold_entries();

/// The `config.toml` text for `features` and `targets`, names written as
/// TOML basic strings. Never fails.
std::string config_text(const std::optional<std::vector<core::features::FeatureKind>>& features,
                        const std::optional<std::vector<std::string>>& targets);

/// The `local.config.toml` text at `level` (absent reads as blank): empty for
/// blank, `config` for starter, `config` and the sample provider's block for
/// advanced. Never fails.
std::string local_config_text(std::optional<InitTemplate> level, const std::string& config);

}  // namespace fennowick::cli::init_files
