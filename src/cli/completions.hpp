// Shell completion scripts generated from the command tree: every command,
// action, option, and value list, for the command name the tree carries.
#pragma once

#include <CLI/CLI.hpp>

#include <ostream>
#include <string>

#include "cli/options.hpp"

namespace fennowick::cli::completions {

/// Writes the completion script of `app`'s tree for `shell` to `out`.
/// Throws std::logic_error for a tree not built by `build_cli_command`.
void write_completions(CompletionShell shell, CLI::App& app, std::ostream& out);

/// Sets the command name that the scripts of `app` complete.
void set_bin_name(CLI::App& app, std::string name);

/// The file a script is written to: "fennowick.bash", "fennowick.elv",
/// "fennowick.fish", "_fennowick.ps1", "_fennowick".
std::string completion_file_name(CompletionShell shell);

}  // namespace fennowick::cli::completions
