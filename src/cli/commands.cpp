#include "cli/commands.hpp"

#include "cli/unavailable.hpp"

namespace fennowick::cli::commands {

void add_command(AddCommandOptions) {
  command_unavailable("commands new");
}

void remove_command(RmCommandOptions) {
  command_unavailable("commands rm");
}

void list_commands(SubLsOptions) {
  command_unavailable("commands ls");
}

}  // namespace fennowick::cli::commands
