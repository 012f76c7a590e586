// `new` and `rm` of skills and slash commands: the two kinds are twins that differ only in
// the paths, prompts, scaffold and words of their messages (`ItemActions`).
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "utils/path.hpp"

namespace fennowick::cli {

/// What follows a change to a skill or command: ask (interactive runs), deploy, or nothing.
enum class AutoDeploy { ask, yes, no };

/// The choice of `--deploy` / `--no-deploy`: no with `--no-deploy`, yes with `--deploy`,
/// else ask.
AutoDeploy auto_deploy(bool deploy, bool no_deploy);

/// `value` when given (also when empty); otherwise, in an interactive run, the text typed at
/// a prompt showing `label` and `placeholder`, else the empty text. Throws
/// "failed to read {label}" when the prompt fails or is interrupted.
std::string value_or_prompt(const std::optional<std::string>& value, std::string_view label,
                            std::string_view placeholder);

/// Runs a deploy with default options unless `choice` is no or the user, asked, says no;
/// throws "deploy failed" over the deploy's error.
void deploy_after_change(AutoDeploy choice);

/// `text` with every "{name}" replaced by `name`. Never fails.
std::string fill_name_placeholder(std::string_view text, std::string_view name);

/// `text` without surrounding white space, absent when nothing is left. Never fails.
std::optional<std::string> trimmed_or_absent(std::string_view text);

/// Throws "Invalid {kind} name '{name}': ..." unless `name` is one plain path component:
/// not empty, not "." or "..", without "/", "\", NUL or control characters.
void require_plain_name(std::string_view kind, std::string_view name);

/// One prompted value of `new`.
struct PromptText {
  std::string_view label;
  std::string_view placeholder;
};

/// What the skill and command actions do differently.
struct ItemActions {
  /// The kind text ("skill"), also the deploy-cache kind of the cleanup.
  std::string_view kind;
  /// The kind as the messages begin ("Skill").
  std::string_view title;
  std::string_view log_target;
  /// What `rm` removes: the item's directory (true) or its one file.
  bool is_directory;
  /// The item's path for `rm`, in the application directory.
  std::function<std::filesystem::path(const std::filesystem::path&, std::string_view)> item_path;
  /// The file `new` writes, in the application directory.
  std::function<std::filesystem::path(const std::filesystem::path&, std::string_view)> new_file;
  std::array<PromptText, 3> prompts;
  /// The new item's text from its name and the three values; throws the writer's error.
  std::function<std::string(std::string_view, const std::array<std::string, 3>&)> scaffold;
  std::string_view scaffold_context;
  std::string_view write_context;
};

/// The options of `new` common to both kinds.
struct NewItem {
  std::string name;
  std::array<std::optional<std::string>, 3> values;
  bool force = false;
  AutoDeploy deploy = AutoDeploy::ask;
};

/// The options of `rm` common to both kinds.
struct RemoveItem {
  std::string name;
  bool force = false;
  AutoDeploy deploy = AutoDeploy::ask;
};

/// Writes the scaffold of a new item in `workspace`, then deploys as asked. Throws on a bad
/// name, when the item exists (without `force`), or when prompting, writing or the
/// deploy fails.
void add_item(const ItemActions& actions, const NewItem& item,
              const utils::path::Workspace& workspace);

/// Removes the item of `workspace` and its deployed copies after a confirmation in interactive
/// runs (unless `force`), then deploys as asked. Throws on a bad name, when the item is missing or
/// cannot be removed, or when the deploy fails.
void remove_item(const ItemActions& actions, const RemoveItem& item,
                 const utils::path::Workspace& workspace);

}  // namespace fennowick::cli
