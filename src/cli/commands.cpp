/*
 * Plugs slash commands into the shared item add, remove and list code, which works from a
 * description of the item kind. actions() returns one lazily built ItemActions that sets where a
 * command file lives, what to prompt for and how to scaffold a new one. add_command and
 * remove_command repack their CLI option records for add_item and remove_item. list_commands
 * supplies a loader for list_items. The scaffold is a SlashCommand turned to Markdown by
 * command_to_markdown, and its body template holds a {name} placeholder.
 */
#include "cli/commands.hpp"

#include "cli/item_actions.hpp"
#include "cli/listing.hpp"
#include "core/features/command.hpp"
#include "utils/path.hpp"

namespace fennowick::cli::commands {
namespace {

// fill_name_placeholder replaces {name} with the command name when scaffolding.
constexpr std::string_view COMMAND_BODY =
    "# {name}\n\nBrief description of what this command does.\n\n## When to use\n\n"
    "Describe when this command should be triggered.\n\n## Steps\n\n"
    "1. First step\n2. Second step\n3. Additional steps as needed\n";

std::optional<std::vector<std::string>> split_tags(std::string_view text) {
  std::vector<std::string> tags;
  while (true) {
    // When no comma is left, substr(0, npos) takes the rest of the text, so the last tag is read
    // before the loop ends.
    const auto comma = text.find(',');
    // Pieces for which trimmed_or_absent yields nothing are dropped, so "a,,b" keeps only a and b.
    if (auto tag = trimmed_or_absent(text.substr(0, comma))) tags.push_back(std::move(*tag));
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  // With no tags left the field stays absent rather than being an empty list.
  if (tags.empty()) return std::nullopt;
  return tags;
}

// values comes in prompt order: description, category, tags. The same order is used in
// add_command.
std::string scaffold(std::string_view name, const std::array<std::string, 3>& values) {
  core::features::command::SlashCommand command;
  command.metadata.name = name;
  // The description is used as given, while category and tags go through trimming and may end up
  // absent.
  command.metadata.description = values[0];
  command.metadata.category = trimmed_or_absent(values[1]);
  command.metadata.tags = split_tags(values[2]);
  command.content = fill_name_placeholder(COMMAND_BODY, name);
  return core::features::command::command_to_markdown(command);
}

std::filesystem::path command_file(const std::filesystem::path& app, std::string_view name) {
  // A command is one file, "<name>.md", under the commands directory; the same function serves
  // both item_path and new_file.
  return app / utils::path::COMMANDS_DIR_NAME / utils::path::from_utf8(std::string(name) + ".md");
}

const ItemActions& actions() {
  // A function-local static, built on the first call and shared by every later one.
  static const ItemActions instance{
      .kind = "command",
      .title = "Command",
      .log_target = "fennowick::cli::commands",
      .is_directory = false,
      .item_path = command_file,
      .new_file = command_file,
      .prompts = {{{"Description", "What does this command do?"},
                   {"Category", "e.g. Workflow"},
                   {"Tags (comma-separated)", "e.g. workflow,explore"}}},
      .scaffold = scaffold,
      .scaffold_context = "failed to scaffold command",
      .write_context = "failed to write command file"};
  return instance;
}

}  // namespace

void add_command(AddCommandOptions options, const utils::path::Workspace& workspace) {
  // The values array must keep the prompt order that scaffold indexes by.
  add_item(actions(),
           NewItem{.name = options.name,
                   .values = {options.description, options.category, options.tags},
                   .force = options.force,
                   .deploy = auto_deploy(options.deploy, options.no_deploy)},
           workspace);
}

void remove_command(RmCommandOptions options, const utils::path::Workspace& workspace) {
  remove_item(actions(),
              RemoveItem{.name = options.name,
                         .force = options.force,
                         .deploy = auto_deploy(options.deploy, options.no_deploy)},
              workspace);
}

void list_commands(SubLsOptions options, const utils::path::Workspace& workspace) {
  list_items(options,
             Listing{.source_dir = utils::path::commands_dir,
                     .load =
                         [](const std::filesystem::path& dir) {
                           return to_list_items(core::features::command::load_commands(dir));
                         },
                     .load_context = "failed to load commands",
                     .noun = "command",
                     .none_found = "No commands found.",
                     .filter = options.command},
             workspace);
}

}  // namespace fennowick::cli::commands
