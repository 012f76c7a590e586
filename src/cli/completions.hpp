// Shell completion scripts generated from the command tree: every command,
// action, option, and value list, for the command name the tree carries.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "cli/options.hpp"
#include "cli/parser/completion/scripts.hpp"
#include "cli/parser/tree.hpp"

namespace fennowick::cli::completions {

/// One shell `gen-completions` writes a script for: its `--shell` value, the file its script
/// is written to, and the writer of the script.
struct ShellEntry {
  CompletionShell shell;
  std::string_view name;
  std::string_view file_name;
  std::string (*script)(const CommandNode& top);
};

/// Every shell, in the order help lists them; a new shell is a row here and its writer.
inline constexpr std::array<ShellEntry, 5> SHELLS = {{
    {CompletionShell::bash, "bash", "fennowick.bash", completion::bash_script},
    {CompletionShell::elvish, "elvish", "fennowick.elv", completion::elvish_script},
    {CompletionShell::fish, "fish", "fennowick.fish", completion::fish_script},
    {CompletionShell::powershell, "powershell", "_fennowick.ps1", completion::powershell_script},
    {CompletionShell::zsh, "zsh", "_fennowick", completion::zsh_script},
}};

/// The row of `shell`.
const ShellEntry& shell_entry(CompletionShell shell);

/// The completion script of the tree `top` for `shell`; it completes the
/// command named `top.name`.
std::string completion_script(CompletionShell shell, const CommandNode& top);

/// The file a script is written to: "fennowick.bash", "fennowick.elv",
/// "fennowick.fish", "_fennowick.ps1", "_fennowick".
std::string completion_file_name(CompletionShell shell);

}  // namespace fennowick::cli::completions
