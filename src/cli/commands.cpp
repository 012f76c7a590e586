#include "cli/commands.hpp"

#include "cli/listing.hpp"
#include "cli/unavailable.hpp"
#include "core/features/command.hpp"
#include "utils/path.hpp"

namespace fennowick::cli::commands {

void add_command(AddCommandOptions) {
  command_unavailable("commands new");
}

void remove_command(RmCommandOptions) {
  command_unavailable("commands rm");
}

void list_commands(SubLsOptions options) {
  list_items(options,
             Listing{.source_dir = utils::path::commands_dir,
                     .load =
                         [](const std::filesystem::path& dir) {
                           return to_list_items(core::features::command::load_commands(dir));
                         },
                     .load_context = "failed to load commands",
                     .noun = "command",
                     .none_found = "No commands found.",
                     .filter = options.command});
}

}  // namespace fennowick::cli::commands
