// The dispatcher: runs exactly one command per process under its context.
#pragma once

#include "cli/options.hpp"

#include <filesystem>
#include <optional>

namespace fennowick::cli::runner {

/// Runs the chosen command and returns true; throws the command's error
/// wrapped in "complete '{command}' command". Without a command it prints
/// the help and ends the process with status 0.
bool run(Options options);

/// Writes the completion script for `shell` to standard output, or into
/// its file in the existing directory `to`.
void generate_completions(CompletionShell shell, const std::optional<std::filesystem::path>& to);

/// Resolves the workspace and runs the view or editor `config` asks for.
void route_config(const ConfigOptions& options);

}  // namespace fennowick::cli::runner
