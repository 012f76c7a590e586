// The command tree as plain records: what help pages, error reports and
// completion scripts show. Global options of the top command appear at
// every level, since the parser accepts them there.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace fennowick::cli {

/// One accepted value of a value list and its help text (may be empty).
struct PossibleValue {
  std::string name;
  std::string help;
};

/// What kind of value an argument takes, for completion scripts.
enum class ValueKind { text, file, directory };

/// One option or positional argument.
struct ArgNode {
  std::string short_name;  ///< without the dash; empty when none
  std::string long_name;   ///< without the dashes; empty when none
  std::string value_name;  ///< empty for flags; the name of a positional
  std::string help;
  bool positional = false;
  bool required = false;
  bool repeatable = false;  ///< may occur more than once
  bool comma_list = false;  ///< each value is split at commas
  std::optional<std::string> default_value;
  std::vector<PossibleValue> values;
  ValueKind kind = ValueKind::text;
  /// The options it cannot be used with, each by its long name (its short one when it has
  /// none).
  std::vector<std::string> conflicts;

  /// Whether the argument takes a value (options with a value, positionals).
  bool takes_value() const { return !value_name.empty(); }
};

/// One command with its arguments and subcommands.
struct CommandNode {
  std::string name;
  std::string about;
  /// The command's own arguments in declaration order, then the global
  /// options of the top command, then help (and version on the top command).
  std::vector<ArgNode> args;
  std::vector<CommandNode> subcommands;
  bool subcommand_required = false;
};

/// Which names of an option `display_arg` writes.
enum class ArgNames { preferred, all };

/// How an argument is named in help and reports: "--force" (preferred) or
/// "-f, --force" (all), "--template <TEMPLATE>", "<NAME>", "[PATH]",
/// "[COMMAND]...".
std::string display_arg(const ArgNode& arg, ArgNames names);

}  // namespace fennowick::cli
