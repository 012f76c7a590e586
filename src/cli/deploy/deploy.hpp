// `deploy`: renders every enabled feature for every targeted provider.
#pragma once

#include "cli/options.hpp"
#include "templates/remote.hpp"

namespace fennowick::cli::deploy {

/// Runs a whole deploy from its options to files on disk: the dry-run plan, or the saved
/// cache, the optional `.gitignore` update and the summary. Throws the first step's error
/// with its context ("unable to load application config", ...).
void run_deploy(DeployOptions options);

/// `run_deploy` with downloads under `policy` instead of the registry's base URL; the
/// program always uses the registry's, tests a local server's.
void run_deploy(DeployOptions options, const templates::remote::FetchPolicy& policy);

}  // namespace fennowick::cli::deploy
