// The per-shell writers behind `completions::write_completions`, each
// working on the plain description of the whole tree.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cli/tree.hpp"

namespace fennowick::cli::completions {

/// One command of the tree and the names leading to it, the top's first.
struct CommandNode {
  std::vector<std::string> path;
  const CommandSpec* spec = nullptr;
};

/// Every command of `top`, depth first, each parent before its children.
std::vector<CommandNode> command_nodes(const CommandSpec& top);

/// `parts` joined with `separator`.
std::string join(const std::vector<std::string>& parts, std::string_view separator);

/// The words that name an option: "-f", "--force" (those it has).
std::vector<std::string> option_words(const ArgSpec& arg);

/// `text` in single quotes, a quote inside written twice (elvish, PowerShell).
std::string single_quoted_doubling(std::string_view text);

/// The first positional of `spec`, or null.
const ArgSpec* first_positional(const CommandSpec& spec);

/// The script text for each shell; `top` names the completed command.
std::string bash_script(const CommandSpec& top);
std::string elvish_script(const CommandSpec& top);
std::string fish_script(const CommandSpec& top);
std::string powershell_script(const CommandSpec& top);
std::string zsh_script(const CommandSpec& top);

}  // namespace fennowick::cli::completions
