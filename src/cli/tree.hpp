// A plain description of a command tree, read from the CLI11 tree: what help
// pages, error reports and completion scripts show. Global options of the
// top command appear at every level, since the parser accepts them there.
#pragma once

#include <CLI/CLI.hpp>

#include <optional>
#include <string>
#include <vector>

#include "cli/arg_notes.hpp"

namespace fennowick::cli {

/// One option or positional argument.
struct ArgSpec {
  std::string short_name;  ///< without the dash; empty when none
  std::string long_name;   ///< without the dashes; empty when none
  std::string value_name;  ///< empty for flags; the name of a positional
  std::string help;
  bool positional = false;
  bool required = false;
  bool repeatable = false;  ///< may occur more than once
  std::optional<std::string> default_value;
  std::vector<PossibleValue> values;
  ValueKind kind = ValueKind::text;

  /// Whether the argument takes a value (options with a value, positionals).
  bool takes_value() const { return !value_name.empty(); }
};

/// One command with its arguments and subcommands.
struct CommandSpec {
  std::string name;
  std::string about;
  /// The command's own arguments in declaration order, then the global
  /// options of the top command, then help (and version on the top command).
  std::vector<ArgSpec> args;
  std::vector<CommandSpec> subcommands;
  bool subcommand_required = false;
};

/// How deep `describe` goes: subcommands with name and about only, or whole.
enum class Depth { this_level, whole_tree };

/// The description of `app` (a command of a tree built with a `NotedFormatter`).
CommandSpec describe(const CLI::App& app, Depth depth);

/// The description of one option of `app`.
ArgSpec describe_arg(const CLI::App& app, const CLI::Option& option);

/// Which names of an option `display_arg` writes.
enum class ArgNames { preferred, all };

/// How an argument is named in help and reports: "--force" (preferred) or
/// "-f, --force" (all), "--template <TEMPLATE>", "<NAME>", "[PATH]",
/// "[COMMAND]...".
std::string display_arg(const ArgSpec& arg, ArgNames names);

/// The commands from the top of the tree down to `app`, top first.
std::vector<const CLI::App*> command_path(const CLI::App& app);

/// The command names from the top down to `app`, joined with spaces.
std::string command_path_text(const CLI::App& app);

/// The deepest command the parser selected, starting at `top`.
const CLI::App& selected_command(const CLI::App& top);

}  // namespace fennowick::cli
