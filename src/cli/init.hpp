// `init`: scaffolds a new workspace.
#pragma once

#include "cli/options.hpp"

namespace fennowick::cli::init {

/// Creates the `.fennowick` directory of a new workspace.
void run_init(InitOptions options);

}  // namespace fennowick::cli::init
