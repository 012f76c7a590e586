/*
 * Loads slash commands from Markdown files, parses one text into a SlashCommand and writes one
 * back, all through markdown_item with the three messages in MESSAGES. read_metadata checks the
 * front-matter mapping field by field: name and description are required, while category and tags
 * are optional. load_commands reads and parses the files in parallel, then filters them serially
 * in listing order, so the result keeps the order of directory_entries. metadata_to_json goes the
 * other way and feeds both the writer and template_context.
 */
#include "core/features/command.hpp"

#include "core/features/directory_entries.hpp"
#include "core/features/markdown_item.hpp"
#include "core/features/yaml_record.hpp"
#include "utils/error.hpp"
#include "utils/fs.hpp"
#include "utils/parallel.hpp"

namespace fennowick::core::features::command {
namespace {

using namespace yaml_record;

constexpr markdown_item::Messages MESSAGES = {"failed to parse markdown",
                                              "failed to parse markdown metadata",
                                              "failed to serialize metadata to YAML"};

// The required fields are read into optionals so that their absence can be reported as a missing
// field once all fields are read; the optional ones go straight into `metadata`.
CommandMetadata read_metadata(const Json& value) {
  std::optional<std::string> name;
  std::optional<std::string> description;
  CommandMetadata metadata;
  read_fields(expect_mapping(value, "struct CommandMetadata"),
              {
                  field("name", name, read_string),
                  field("description", description, read_string),
                  optional_field("category", metadata.category, read_string),
                  optional_field("tags", metadata.tags, read_string_list),
              });
  // The checks run in order, so when both fields are missing the error names `name`.
  if (!name) fail_missing_field("name");
  if (!description) fail_missing_field("description");
  metadata.name = std::move(*name);
  metadata.description = std::move(*description);
  return metadata;
}

}  // namespace

std::vector<SlashCommand> load_commands(const std::filesystem::path& commands_dir) {
  const std::vector<std::filesystem::path> entries = directory_entries(commands_dir);
  // Read and parsed on every core; the first failure in listing order is the one reported.
  std::vector<std::optional<SlashCommand>> loaded =
      utils::parallel::map_each<std::optional<SlashCommand>>(
          std::span(entries),
          [](const std::filesystem::path& entry) -> std::optional<SlashCommand> {
            // Entries that are not regular files, such as subdirectories, give an empty slot
            // rather than an error, which keeps `loaded` the same length as `entries`.
            if (!is_file(entry)) return std::nullopt;
            const std::string text = with_context("failed to read file",
                                                  [&] { return utils::fs::read_to_string(entry); });
            return parse_command_markdown(text);
          });
  std::vector<SlashCommand> commands;
  // map_each yields one result per entry, so index i of `loaded` belongs to `entries[i]`.
  // usable_name warns about a command whose name cannot be a path component and drops it, while
  // the other commands are kept.
  for (std::size_t i = 0; i < entries.size(); ++i) {
    std::optional<SlashCommand>& command = loaded[i];
    if (command &&
        markdown_item::usable_name(LOG_TARGET, entries[i], "command", command->metadata.name)) {
      commands.push_back(std::move(*command));
    }
  }
  return commands;
}

SlashCommand parse_command_markdown(std::string_view text) {
  return markdown_item::parse_item<SlashCommand>(text, MESSAGES, read_metadata);
}

std::string command_to_markdown(const SlashCommand& command) {
  return markdown_item::write(metadata_to_json(command.metadata), command.content, MESSAGES);
}

// Absent optional fields get no key at all rather than a null value.
Json metadata_to_json(const CommandMetadata& metadata) {
  Json object = Json::object();
  object["name"] = metadata.name;
  object["description"] = metadata.description;
  if (metadata.category) object["category"] = *metadata.category;
  if (metadata.tags) object["tags"] = *metadata.tags;
  return object;
}

Json template_context(const SlashCommand& command) {
  return markdown_item::item_context(FeatureKind::command, metadata_to_json(command.metadata),
                                     command.content);
}

}  // namespace fennowick::core::features::command
