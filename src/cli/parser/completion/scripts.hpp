// The per-shell writers behind `completions::completion_script`, each
// working on the plain description of the whole tree.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cli/parser/tree.hpp"

namespace fennowick::cli::completion {

/// One command of the tree and the names leading to it, the top's first.
struct CommandAtPath {
  std::vector<std::string> path;
  const CommandNode* command = nullptr;
};

/// Every command of `top`, depth first, each parent before its children.
std::vector<CommandAtPath> commands_by_path(const CommandNode& top);

/// One step of the walk a script makes over the words before the cursor: at the command
/// `from` (its path joined by spaces) the word `word` leads to the command `to`, or, when `to`
/// is empty, is an option whose value is the next word.
struct WalkStep {
  std::string from;
  std::string word;
  std::string to;
};

/// The steps of every command of `nodes`: its subcommands, then its options that take a value.
std::vector<WalkStep> walk_steps(const std::vector<CommandAtPath>& nodes);

/// The words that name an option: "-f", "--force" (those it has).
std::vector<std::string> option_words(const ArgNode& arg);

/// The words whose presence before the cursor means `arg` of `command` is not offered: its own
/// when it may be given only once, and those of the options it cannot be used with.
std::vector<std::string> excluding_words(const CommandNode& command, const ArgNode& arg);

/// `text` in single quotes, a quote inside written twice (elvish, PowerShell).
std::string single_quoted_doubling(std::string_view text);

/// The first positional of `command`, or null.
const ArgNode* first_positional(const CommandNode& command);

/// The script text for each shell; `top` names the completed command.
std::string bash_script(const CommandNode& top);
std::string elvish_script(const CommandNode& top);
std::string fish_script(const CommandNode& top);
std::string powershell_script(const CommandNode& top);
std::string zsh_script(const CommandNode& top);

}  // namespace fennowick::cli::completion
