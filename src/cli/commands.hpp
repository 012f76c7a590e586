// `commands new`, `commands rm`, `commands ls`.
#pragma once

#include "cli/options.hpp"
#include "utils/path.hpp"

namespace fennowick::cli::commands {

/// Creates a slash command file.
void add_command(AddCommandOptions options, const utils::path::Workspace& workspace);

/// Removes a slash command and its deployed copies.
void remove_command(RmCommandOptions options, const utils::path::Workspace& workspace);

/// Lists the slash commands.
void list_commands(SubLsOptions options, const utils::path::Workspace& workspace);

}  // namespace fennowick::cli::commands
