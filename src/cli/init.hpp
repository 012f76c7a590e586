// `init`: scaffolds a new workspace.
#pragma once

#include "cli/options.hpp"
#include "cli/registry_source.hpp"

namespace fennowick::cli::init {

/// Creates the `.fennowick` directory of a new workspace under `options.dir`
/// (or the current directory), asking for open settings in an interactive
/// run; the provider picker reads the registry at `source`. Throws with the
/// context of the failed step ("failed to write config.toml", ...), or
/// "Configuration already exists in {p}. ..." when not forced.
void run_init(InitOptions options, const RegistrySource& source);

/// `run_init` with the program's registry.
void run_init(InitOptions options);

}  // namespace fennowick::cli::init
