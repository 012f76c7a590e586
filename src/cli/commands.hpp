// `commands new`, `commands rm`, `commands ls`.
#pragma once

#include "cli/options.hpp"

namespace fennowick::cli::commands {

/// Creates a slash command file.
void add_command(AddCommandOptions options);

/// Removes a slash command and its deployed copies.
void remove_command(RmCommandOptions options);

/// Lists the slash commands.
void list_commands(SubLsOptions options);

}  // namespace fennowick::cli::commands
