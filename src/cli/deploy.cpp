/*
 * Deploy entry that reports the command as unavailable and ignores its options.
 */
#include "cli/deploy.hpp"

#include "cli/unavailable.hpp"

namespace fennowick::cli::deploy {

void run_deploy(DeployOptions) {
  command_unavailable("deploy");
}

}  // namespace fennowick::cli::deploy
