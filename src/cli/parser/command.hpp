// The command tree of the program on CLI11, and the command line read
// through it.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "cli/completions.hpp"
#include "cli/options.hpp"
#include "cli/parser/parse.hpp"
#include "cli/parser/parser_fwd.hpp"
#include "cli/parser/tree.hpp"
#include "core/features/feature_kind.hpp"

namespace fennowick::cli {

/// The `init --template` values, in the order help lists them.
inline constexpr std::array<InitTemplate, 3> INIT_TEMPLATES = {
    InitTemplate::blank, InitTemplate::starter, InitTemplate::advanced};

/// The `config` targets, in the order help lists them.
inline constexpr std::array<ConfigTarget, 3> CONFIG_TARGETS = {
    ConfigTarget::app, ConfigTarget::global, ConfigTarget::local};

/// The `gen-completions --shell` values, in the order help lists them.
inline constexpr std::array<CompletionShell, completions::SHELLS.size()> COMPLETION_SHELLS = [] {
  std::array<CompletionShell, completions::SHELLS.size()> shells{};
  for (std::size_t at = 0; at < shells.size(); ++at)
    shells[at] = completions::SHELLS[at].shell;
  return shells;
}();

/// A fresh command tree: the top command `fennowick` with its global
/// options, version flag, commands and `help` command. Never fails.
std::unique_ptr<CLI::App> build_cli_command();

/// Adds the eight commands to `top`, in the order of `CliCommand`.
void build_subcommands(CLI::App& top);

/// Adds the `--cwd <PATH>` argument of `WorkspaceDirArgs` to `app`.
void build_workspace_dir_args(CLI::App& app);

/// Adds the `SubLsOptions` arguments (starting with `--cwd`) to `app`.
void build_sub_ls_args(CLI::App& app);

/// The command-line name and help text of a feature kind.
PossibleValue feature_kind_possible_value(core::features::FeatureKind kind);

/// The command-line name and help text of an `init` template.
PossibleValue init_template_possible_value(InitTemplate init_template);

/// The command-line name and help text of a `config` target.
PossibleValue config_target_possible_value(ConfigTarget target);

/// The command-line name of a completion shell (no help text).
PossibleValue completion_shell_possible_value(CompletionShell shell);

/// What a command line asks for: a command to run, or a report to print
/// instead (help, version, argument error) with the exit status.
using CommandLine = std::variant<Options, ParseReport>;

/// Parses the process's command line: `Options`, or the report of a help
/// or version request (status 0) or of an argument error (status 2).
CommandLine parse_command_line(int argc, const char* const* argv);

/// The help page of the top command, from a freshly built tree.
std::string help_text();

/// The plain description of a freshly built tree, every level.
CommandNode command_tree();

}  // namespace fennowick::cli
