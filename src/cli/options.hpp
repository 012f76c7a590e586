// The parsed command line: one plain record per command, filled by
// `cli::parse_options` and moved into the handler of the chosen command.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/features/feature_kind.hpp"

namespace fennowick::cli {

/// The scaffolding templates of `init --template`, in the order help lists them.
enum class InitTemplate { blank, starter, advanced };

/// What `config` shows or edits: the merged view, `config.toml` or `local.config.toml`.
enum class ConfigTarget { app, global, local };

/// The shells `gen-completions --shell` writes a script for.
enum class CompletionShell { bash, elvish, fish, powershell, zsh };

/// The `--cwd <PATH>` argument of the workspace commands; a path as typed.
struct WorkspaceDirArgs {
  std::optional<std::filesystem::path> cwd;
  bool operator==(const WorkspaceDirArgs&) const = default;
};

/// `init [PATH]`; absent lists mean the option was not given at all.
struct InitOptions {
  std::optional<std::filesystem::path> dir;
  std::optional<std::vector<core::features::FeatureKind>> features;
  bool force = false;
  /// The `--template` value (`template` is a keyword in C++).
  std::optional<InitTemplate> template_;
  std::optional<std::vector<std::string>> targets;
  bool operator==(const InitOptions&) const = default;
};

/// `gen-completions`: the shell and the optional output directory.
struct GenCompletions {
  CompletionShell shell = CompletionShell::bash;
  std::optional<std::filesystem::path> to;
  bool operator==(const GenCompletions&) const = default;
};

/// `deploy [PATH]`; the default value is the automatic deploy after a skill
/// or command change.
struct DeployOptions {
  std::optional<std::filesystem::path> dir;
  bool force = false;
  bool no_cache = false;
  bool gitignore = false;
  bool no_gitignore = false;
  bool offline = false;
  bool dry_run = false;
  /// The `--env` files in command-line order; empty when none was given.
  std::vector<std::filesystem::path> env;
  bool operator==(const DeployOptions&) const = default;
};

/// `skills new <NAME>`.
struct AddSkillOptions {
  WorkspaceDirArgs workspace;
  std::string name;
  std::optional<std::string> description;
  std::optional<std::string> license;
  std::optional<std::string> compatibility;
  bool force = false;
  bool deploy = false;
  bool no_deploy = false;
  bool operator==(const AddSkillOptions&) const = default;
};

/// `skills rm <NAME>`.
struct RmSkillOptions {
  WorkspaceDirArgs workspace;
  std::string name;
  bool force = false;
  bool deploy = false;
  bool no_deploy = false;
  bool operator==(const RmSkillOptions&) const = default;
};

/// `commands new <NAME>`; `tags` is one text, split by the command itself.
struct AddCommandOptions {
  WorkspaceDirArgs workspace;
  std::string name;
  std::optional<std::string> description;
  std::optional<std::string> category;
  std::optional<std::string> tags;
  bool force = false;
  bool deploy = false;
  bool no_deploy = false;
  bool operator==(const AddCommandOptions&) const = default;
};

/// `commands rm <NAME>`.
struct RmCommandOptions {
  WorkspaceDirArgs workspace;
  std::string name;
  bool force = false;
  bool deploy = false;
  bool no_deploy = false;
  bool operator==(const RmCommandOptions&) const = default;
};

/// `skills ls` and `commands ls`.
struct SubLsOptions {
  WorkspaceDirArgs workspace;
  bool content = false;
  bool json = false;
  std::optional<std::string> command;
  std::optional<std::string> skill;
  bool operator==(const SubLsOptions&) const = default;
};

/// `providers`.
struct ProvidersLsOptions {
  bool json = false;
  bool operator==(const ProvidersLsOptions&) const = default;
};

/// `undeploy [PATH]`.
struct UndeployOptions {
  std::optional<std::filesystem::path> dir;
  bool force = false;
  bool dry_run = false;
  bool operator==(const UndeployOptions&) const = default;
};

/// `config [TARGET]`; `json` and `edit` are never both true.
struct ConfigOptions {
  WorkspaceDirArgs workspace;
  ConfigTarget target = ConfigTarget::app;
  bool json = false;
  bool edit = false;
  bool operator==(const ConfigOptions&) const = default;
};

/// The chosen action of `skills`: new, rm, ls.
using SkillsSubcommand = std::variant<AddSkillOptions, RmSkillOptions, SubLsOptions>;

/// The chosen action of `commands`: new, rm, ls.
using CommandsSubcommand = std::variant<AddCommandOptions, RmCommandOptions, SubLsOptions>;

/// The chosen command, in the order of the command tree: init,
/// gen-completions, deploy, skills, commands, providers, undeploy, config.
using CliCommand =
    std::variant<InitOptions, GenCompletions, DeployOptions, SkillsSubcommand, CommandsSubcommand,
                 ProvidersLsOptions, UndeployOptions, ConfigOptions>;

/// The whole command line: the global flags and the command, absent when
/// none was named.
struct Options {
  std::uint8_t verbosity = 0;
  bool quiet = false;
  bool ci = false;
  std::optional<CliCommand> command;
  bool operator==(const Options&) const = default;
};

}  // namespace fennowick::cli
