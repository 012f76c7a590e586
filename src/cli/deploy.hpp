// `deploy`: renders every enabled feature for every targeted provider.
#pragma once

#include "cli/options.hpp"

namespace fennowick::cli::deploy {

/// Runs a whole deploy from its options to files on disk.
void run_deploy(DeployOptions options);

}  // namespace fennowick::cli::deploy
