// Slash commands: Markdown files with YAML front matter directly under
// `commands` in the application directory.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/features/feature_kind.hpp"
#include "utils/json_fwd.hpp"

namespace fennowick::core::features::command {

/// The front matter of a command file.
struct CommandMetadata {
  std::string name;
  std::string description;
  std::optional<std::string> category = std::nullopt;
  std::optional<std::vector<std::string>> tags = std::nullopt;

  friend bool operator==(const CommandMetadata&, const CommandMetadata&) = default;
};

/// One command: its front matter and the Markdown body after it.
struct SlashCommand {
  static constexpr FeatureKind kind = FeatureKind::command;

  CommandMetadata metadata;
  std::string content;

  friend bool operator==(const SlashCommand&, const SlashCommand&) = default;
};

/// The log target of the loader's warnings.
inline constexpr const char* LOG_TARGET = "fennowick::core::features::command";

/// Every regular file directly under `commands_dir`, in listing order, but for the files whose
/// command name is not one plain path component (skipped with a warning). Throws
/// the file-system error of the listing, "failed to read file" over a read
/// error, or the parse error of a file.
std::vector<SlashCommand> load_commands(const std::filesystem::path& commands_dir);

/// The command in `text`; throws "failed to parse markdown" over the YAML
/// reader's error or a field that does not fit, and "failed to parse
/// markdown metadata" when there is no front matter or it is blank.
SlashCommand parse_command_markdown(std::string_view text);

/// "---\n", the metadata as YAML, "---\n\n", then the content; throws
/// "failed to serialize metadata to YAML" when the YAML writer fails.
std::string command_to_markdown(const SlashCommand& command);

/// `name`, `description`, then `category` and `tags` when present; never fails.
Json metadata_to_json(const CommandMetadata& metadata);

/// `{"command": metadata object + "content"}`; never fails.
Json template_context(const SlashCommand& command);

}  // namespace fennowick::core::features::command
