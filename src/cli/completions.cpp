/*
 * Maps each completion shell to its row in SHELLS by a linear search, then forwards to that row's
 * script writer or file name.
 */
#include "cli/completions.hpp"

#include <algorithm>

namespace fennowick::cli::completions {

const ShellEntry& shell_entry(CompletionShell shell) {
  // Every shell has a row.
  return *std::find_if(SHELLS.begin(), SHELLS.end(),
                       [&](const ShellEntry& entry) { return entry.shell == shell; });
}

std::string completion_script(CompletionShell shell, const CommandNode& top) {
  return shell_entry(shell).script(top);
}

std::string completion_file_name(CompletionShell shell) {
  return std::string(shell_entry(shell).file_name);
}

}  // namespace fennowick::cli::completions
