// The dispatcher: runs exactly one command per process under its context.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "cli/options.hpp"
#include "cli/parser/tree.hpp"

namespace fennowick::cli::runner {

/// Runs the chosen command; throws the command's error wrapped in
/// "complete '{command}' command". Without a command it prints the help
/// ("print help" when that fails).
void run(Options options);

/// Writes the completion script for `shell` to standard output ("write
/// completion to standard output" when that fails), or into its file in the
/// existing directory `to` ("write completion to a file").
void generate_completions(CompletionShell shell, const std::optional<std::filesystem::path>& to);

/// Names the command that the completion scripts of `tree` complete.
void set_bin_name(CommandNode& tree, std::string name);

/// Resolves the workspace and runs the view or editor `config` asks for.
void route_config(const ConfigOptions& options);

}  // namespace fennowick::cli::runner
