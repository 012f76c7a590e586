// Shell completion scripts generated from the command tree: every command,
// action, option, and value list, for the command name the tree carries.
#pragma once

#include <string>

#include "cli/options.hpp"
#include "cli/parser/tree.hpp"

namespace fennowick::cli::completions {

/// The completion script of the tree `top` for `shell`; it completes the
/// command named `top.name`.
std::string completion_script(CompletionShell shell, const CommandNode& top);

/// The file a script is written to: "fennowick.bash", "fennowick.elv",
/// "fennowick.fish", "_fennowick.ps1", "_fennowick".
std::string completion_file_name(CompletionShell shell);

}  // namespace fennowick::cli::completions
