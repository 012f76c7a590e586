// `undeploy`: removes every file the deploy cache records.
#pragma once

#include "cli/options.hpp"

namespace fennowick::cli::undeploy {

/// Removes the deployed files of the workspace.
void run_undeploy(UndeployOptions options);

}  // namespace fennowick::cli::undeploy
