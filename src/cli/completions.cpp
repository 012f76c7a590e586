#include "cli/completions.hpp"

#include "cli/parser/completion/scripts.hpp"

namespace fennowick::cli::completions {

std::string completion_script(CompletionShell shell, const CommandNode& top) {
  switch (shell) {
    case CompletionShell::bash:
      return completion::bash_script(top);
    case CompletionShell::elvish:
      return completion::elvish_script(top);
    case CompletionShell::fish:
      return completion::fish_script(top);
    case CompletionShell::powershell:
      return completion::powershell_script(top);
    case CompletionShell::zsh:
      return completion::zsh_script(top);
  }
  return {};
}

std::string completion_file_name(CompletionShell shell) {
  switch (shell) {
    case CompletionShell::bash:
      return "fennowick.bash";
    case CompletionShell::elvish:
      return "fennowick.elv";
    case CompletionShell::fish:
      return "fennowick.fish";
    case CompletionShell::powershell:
      return "_fennowick.ps1";
    case CompletionShell::zsh:
      return "_fennowick";
  }
  return {};
}

}  // namespace fennowick::cli::completions
