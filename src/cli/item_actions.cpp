/*
 * Carries out `new` and `rm` for one item kind, with the kind's paths, prompts and scaffold coming
 * from `ItemActions`. `add_item` checks the name and that the file is new, gathers three values
 * from options or prompts, and builds the text. It then writes under the workspace lock after
 * checking once more, and deploys as asked. `remove_item` confirms first, then under the lock
 * loads the deploy cache and surveys sources. It computes the item's renderings and origins while
 * the source still exists, deletes the item, and lets undeploy remove its deployed copies before
 * the cache is saved. The lock is released before any follow-up deploy.
 */
#include "cli/item_actions.hpp"

#include <fmt/format.h>
#include <prompt/confirm.hpp>
#include <prompt/frame.hpp>
#include <prompt/input.hpp>

#include "cli/deploy/deploy.hpp"
#include "cli/undeploy.hpp"
#include "cli/workspace_lock.hpp"
#include "core/config/cache.hpp"
#include "utils/error.hpp"
#include "utils/fs.hpp"
#include "utils/gate.hpp"
#include "utils/logs.hpp"
#include "utils/path.hpp"
#include "utils/term.hpp"
#include "utils/text.hpp"

namespace fennowick::cli {
namespace {

// A yes/no question whose initial answer is no; a failed or interrupted prompt counts as no.
bool confirmed(std::string_view question) {
  // Only prompt errors count as no; any other exception still propagates.
  try {
    return prompt::confirm(question, false);
  } catch (const prompt::Error&) {
    return false;
  }
}

void remove_from_disk(const ItemActions& actions, const std::filesystem::path& item) {
  with_context([&] { return fmt::format("failed to remove {}", item.string()); },
               [&] {
                 // `is_directory` picks between removing the one file and removing the whole tree.
                 if (!actions.is_directory) {
                   utils::fs::remove_file(item);
                   return;
                 }
                 utils::fs::remove_tree(item);
               });
}

// The item's deployed copies go too, judged as undeploy judges them (`renderings`: what the
// deploy rendered for them, made while the source was there); nothing here fails the action.
void clean_up_deployed_copies(
    const ItemActions& actions, const RemoveItem& item, const utils::path::Workspace& workspace,
    core::config::cache::DeployCache& cache,
    const std::map<std::string, deploy::Rendering>& renderings,
    const std::map<std::string, std::optional<utils::gate::Origin>>& origins,
    const utils::gate::Gate& gate) {
  // A forced `rm` never asks about deployed copies, nor does a non-interactive run; `force` in the
  // rules stays false either way.
  const undeploy::RemovalRules rules{
      .force = false,
      .interactive = utils::term::is_interactive() && !item.force ? ui::deploy::Interactive::yes
                                                                  : ui::deploy::Interactive::no,
      .rendering =
          [&](const core::config::cache::Record& record) {
            const auto found = renderings.find(record.provider);
            if (found != renderings.end()) return found->second;
            // A record whose provider has no rendering still goes to undeploy, with the reason it
            // cannot be rendered.
            return deploy::Rendering{std::nullopt, "its source is gone"};
          },
      .origin_of =
          [&](const core::config::cache::Record& record) {
            const auto found = origins.find(record.provider);
            // A provider with no surveyed origin yields no origin.
            return found != origins.end() ? found->second : std::nullopt;
          },
      .gate = gate};
  undeploy::remove_deployed_item(actions.kind, item.name, cache, rules);
  try {
    // The item is already gone from disk at this point, so a save failure only becomes a warning.
    core::config::cache::save_cache(cache, workspace.application_dir);
  } catch (const std::exception& e) {
    utils::logs::warning(actions.log_target,
                         fmt::format("Failed to save cache after cleanup: {}", e.what()));
  }
}

}  // namespace

AutoDeploy auto_deploy(bool deploy, bool no_deploy) {
  // `--no-deploy` wins when both flags are given.
  if (no_deploy) return AutoDeploy::no;
  return deploy ? AutoDeploy::yes : AutoDeploy::ask;
}

std::string value_or_prompt(const std::optional<std::string>& value, std::string_view label,
                            std::string_view placeholder) {
  if (value) return *value;
  // A non-interactive run without a value gets the empty text and is never prompted.
  if (!utils::term::is_interactive()) return {};
  return with_context([&] { return fmt::format("failed to read {}", label); },
                      [&] { return prompt::input(label, placeholder); });
}

void deploy_after_change(AutoDeploy choice) {
  if (choice == AutoDeploy::no) return;
  // Only an interactive run is asked. `ask` in a non-interactive run deploys at once.
  if (choice == AutoDeploy::ask && utils::term::is_interactive() && !confirmed("Deploy now?")) {
    return;
  }
  with_context("deploy failed", [] { deploy::run_deploy(DeployOptions{}); });
}

// The remaining text always continues past each replacement, so a `name` that itself contains
// "{name}" is not expanded again. For example, "a{name}b{name}" with "x" gives "axbx".
std::string fill_name_placeholder(std::string_view text, std::string_view name) {
  constexpr std::string_view PLACEHOLDER = "{name}";
  std::string out;
  for (auto found = text.find(PLACEHOLDER); found != std::string_view::npos;
       found = text.find(PLACEHOLDER)) {
    out.append(text.substr(0, found)).append(name);
    text.remove_prefix(found + PLACEHOLDER.size());
  }
  return out.append(text);
}

std::optional<std::string> trimmed_or_absent(std::string_view text) {
  const std::string_view trimmed = utils::text::trim(text);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

void require_plain_name(std::string_view kind, std::string_view name) {
  if (utils::path::is_plain_component(name)) return;
  // Shown visibly: a NUL would end the message text early.
  throw Error(fmt::format(
      "Invalid {} name '{}': it must be one plain path component (not empty, not \".\" or "
      "\"..\", and without \"/\", \"\\\", NUL or control characters)",
      kind, utils::text::visible(name)));
}

void add_item(const ItemActions& actions, const NewItem& item,
              const utils::path::Workspace& workspace) {
  // Checked before the name is joined into any path.
  require_plain_name(actions.kind, item.name);
  const auto file = actions.new_file(workspace.application_dir, item.name);
  // Run before the prompts, so an existing item fails early. It runs again under the lock, because
  // another run may have created the file while this one was prompting.
  const auto require_new = [&] {
    if (utils::fs::exists(file) && !item.force) {
      throw Error(fmt::format("{} '{}' already exists at {}. Use --force to overwrite.",
                              actions.title, item.name, file.string()));
    }
  };
  require_new();
  // Computed before the values are filled in. The closing outro is shown only when all three
  // values came from prompts.
  const bool all_prompted =
      utils::term::is_interactive() && !item.values[0] && !item.values[1] && !item.values[2];
  std::array<std::string, 3> values;
  for (std::size_t i = 0; i < values.size(); ++i) {
    values[i] =
        value_or_prompt(item.values[i], actions.prompts[i].label, actions.prompts[i].placeholder);
  }
  // Built before the lock, so a scaffold failure leaves the workspace untouched.
  const std::string text =
      with_context(actions.scaffold_context, [&] { return actions.scaffold(item.name, values); });
  {
    // Not held across the prompts; released before the deploy that follows, which takes it.
    const platform::FileLock lock =
        workspace_lock::lock_existing_workspace(workspace.application_dir);
    require_new();
    with_context(actions.write_context, [&] { utils::fs::write_file(file, text); });
  }
  utils::logs::success(actions.log_target, fmt::format("Created {}", file.string()));
  deploy_after_change(item.deploy);
  if (all_prompted) prompt::outro("");
}

void remove_item(const ItemActions& actions, const RemoveItem& item,
                 const utils::path::Workspace& workspace) {
  require_plain_name(actions.kind, item.name);
  const auto& app = workspace.application_dir;
  const auto path = actions.item_path(app, item.name);
  // A missing item fails before any confirmation or lock.
  if (!utils::fs::exists(path)) {
    throw Error(fmt::format("{} '{}' not found at {}.", actions.title, item.name, path.string()));
  }
  if (utils::term::is_interactive() && !item.force &&
      !confirmed(fmt::format("Remove {} '{}'? This cannot be undone.", actions.kind, item.name))) {
    // A cancelled removal returns before taking the lock and deploys nothing.
    prompt::outro("Cancelled.");
    return;
  }
  {
    // Released before the deploy that follows, which takes it again.
    const platform::FileLock lock = workspace_lock::lock_workspace(app);
    // Loaded under the lock, so no other run changes the cache between this load and the save in
    // the cleanup.
    auto cache = core::config::cache::load_cache(app);
    // The gate is bounded by the workspace root.
    const utils::gate::Gate gate(undeploy::workspace_bounds(workspace.root));
    // Taken while the item is there: what its links lead to stays a source after it goes.
    gate.survey_sources();
    const engine::sources::Sources sources(app);
    // What the deploy merged in, and where it put the item, can only be rendered while the
    // source is there.
    const auto rerenderer = undeploy::workspace_rerenderer(workspace, gate, sources);
    const auto renderings = undeploy::item_renderings(cache, actions.kind, item.name, *rerenderer);
    const auto origins = undeploy::item_origins(cache, actions.kind, item.name, *rerenderer);
    // A removal error propagates from here with the path in its context, so a failed removal skips
    // the cleanup and the cache save.
    remove_from_disk(actions, path);
    utils::logs::success(actions.log_target, fmt::format("Removed {}", path.string()));
    clean_up_deployed_copies(actions, item, workspace, cache, renderings, origins, gate);
  }
  deploy_after_change(item.deploy);
  // The outro follows every completed removal, whether or not a deploy ran.
  prompt::outro("");
}

}  // namespace fennowick::cli
