// Reads the plain command tree (cli/tree.hpp) out of a CLI11 tree built
// with a `NotedFormatter`, and finds commands in it.
#pragma once

#include <string>
#include <vector>

#include "cli/parser/parser_fwd.hpp"
#include "cli/parser/tree.hpp"

namespace fennowick::cli {

/// How deep `describe` goes: subcommands with name and about only, or whole (where `help`
/// holds the commands it can name as its subcommands, for completion).
enum class Depth { this_level, whole_tree };

/// The description of `app`. Throws `Error` for a tree without notes.
CommandNode describe(const CLI::App& app, Depth depth);

/// The description of one option of `app`. Throws `Error` for a tree
/// without notes.
ArgNode describe_arg(const CLI::App& app, const CLI::Option& option);

/// The commands from the top of the tree down to `app`, top first.
std::vector<const CLI::App*> command_path(const CLI::App& app);

/// The command names from the top down to `app`, joined with spaces.
std::string command_path_text(const CLI::App& app);

/// The deepest command the parser selected, starting at `top`.
const CLI::App& selected_command(const CLI::App& top);

/// The subcommand of `app` named `name`, or null.
const CLI::App* named_subcommand(const CLI::App& app, const std::string& name);

}  // namespace fennowick::cli
