#include "cli/undeploy.hpp"

#include "cli/unavailable.hpp"

namespace fennowick::cli::undeploy {

void run_undeploy(UndeployOptions) {
  command_unavailable("undeploy");
}

}  // namespace fennowick::cli::undeploy
