// The reading of a parsed command tree (from `build_cli_command`) into the
// plain `Options` records: the only step after parsing that looks at CLI11.
#pragma once

#include <filesystem>
#include <vector>

#include "cli/options.hpp"
#include "cli/parser/parser_fwd.hpp"

namespace fennowick::cli {

/// Reads the matches of a parsed tree into `Options`. Throws a
/// CLI::ParseError only on matches this grammar cannot produce.
Options parse_options(const CLI::App& top);

/// Reads the matches of `skills ls` or `commands ls`.
SubLsOptions parse_sub_ls_options(const CLI::App& action);

/// Reads the matches of `config`.
ConfigOptions parse_config_options(const CLI::App& config);

/// The `--env` paths of `deploy` in command-line order; empty when none.
std::vector<std::filesystem::path> take_env_arg(const CLI::App& deploy);

}  // namespace fennowick::cli
