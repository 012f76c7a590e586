/*
 * Routes the parsed command to its handler. Most commands run inside in_command, so any error they
 * throw is wrapped in a context naming the command. Actions of `skills` and `commands` first apply
 * --cwd, then read the workspace, then call the action with it. `config` is routed by target and
 * flags to a JSON print, an editor, a terminal view or plain text. Completions are generated from
 * the command tree under the binary name "fennowick".
 */
#include "cli/runner.hpp"

#include <utility>

#include "cli/commands.hpp"
#include "cli/completions.hpp"
#include "cli/config.hpp"
#include "cli/deploy/deploy.hpp"
#include "cli/init.hpp"
#include "cli/parser/command.hpp"
#include "cli/providers.hpp"
#include "cli/skills.hpp"
#include "cli/ui/config.hpp"
#include "cli/undeploy.hpp"
#include "utils/fs.hpp"
#include "utils/logs.hpp"
#include "utils/overloaded.hpp"
#include "utils/path.hpp"
#include "utils/term.hpp"

namespace fennowick::cli::runner {
namespace {

using utils::Overloaded;

// Errors from `handler` come out wrapped, e.g. "complete 'skills new' command" over the original
// error.
template <class Handler>
void in_command(std::string_view name, Handler&& handler) {
  with_context([&] { return "complete '" + std::string(name) + "' command"; },
               std::forward<Handler>(handler));
}

// Declared ahead because in_workspace_command below calls it before its definition.
void resolve_workspace_arg(const WorkspaceDirArgs& args);

// The workspace a command works on, read once here and passed down.
utils::path::Workspace read_workspace() {
  return with_context(
      "No .fennowick directory found. Run `fennowick init` to initialise a workspace.",
      [] { return utils::path::current_workspace(); });
}

// The actions of `skills` and `commands` work in the workspace their `--cwd` names.
template <class Options, class Action>
void in_workspace_command(std::string_view name, const Options& options, Action&& action) {
  // --cwd must be applied before read_workspace, so the workspace read is the one that --cwd
  // names.
  in_command(name, [&] {
    resolve_workspace_arg(options.workspace);
    action(options, read_workspace());
  });
}

// Each action type maps to its display name and handler; an add action is shown as "new".
void run_skills(SkillsSubcommand action) {
  std::visit(
      Overloaded{
          [](AddSkillOptions o) { in_workspace_command("skills new", o, skills::add_skill); },
          [](RmSkillOptions o) { in_workspace_command("skills rm", o, skills::remove_skill); },
          [](SubLsOptions o) { in_workspace_command("skills ls", o, skills::list_skills); },
      },
      std::move(action));
}

void run_commands(CommandsSubcommand action) {
  std::visit(
      Overloaded{
          [](AddCommandOptions o) {
            in_workspace_command("commands new", o, commands::add_command);
          },
          [](RmCommandOptions o) {
            in_workspace_command("commands rm", o, commands::remove_command);
          },
          [](SubLsOptions o) { in_workspace_command("commands ls", o, commands::list_commands); },
      },
      std::move(action));
}

void print_help() {
  with_context("print help", [] { utils::logs::print_out(help_text()); });
}

void resolve_workspace_arg(const WorkspaceDirArgs& args) {
  with_context("unable to resolve workspace directory",
               [&] { utils::path::set_workspace_dir_from_arg(args.cwd); });
}

// Precedence is JSON, then edit, then the terminal view, then plain text, so --json together with
// --edit prints JSON.
void route_file_config(const ConfigOptions& options, const std::filesystem::path& file) {
  const bool global = options.target == ConfigTarget::global;
  if (options.json) {
    global ? config::print_global_config_json(file) : config::print_local_config_json(file);
  } else if (options.edit) {
    global ? config::edit_global_config(file) : config::edit_local_config(file);
  } else if (utils::term::views_at_terminal()) {
    global ? ui::config::show_global_config(file) : ui::config::show_local_config(file);
  } else {
    global ? config::print_global_config_text(file) : config::print_local_config_text(file);
  }
}

}  // namespace

void run(Options options) {
  // With no command, help is printed and nothing else runs.
  if (!options.command) return print_help();
  // `quiet` is copied out before options.command is moved into the visit; only the providers
  // handler takes it.
  const bool quiet = options.quiet;
  std::visit(
      Overloaded{
          [](InitOptions o) { in_command("init", [&] { init::run_init(std::move(o)); }); },
          [](GenCompletions o) { generate_completions(o.shell, o.to); },
          [](DeployOptions o) { in_command("deploy", [&] { deploy::run_deploy(std::move(o)); }); },
          [](SkillsSubcommand o) { run_skills(std::move(o)); },
          [](CommandsSubcommand o) { run_commands(std::move(o)); },
          [quiet](ProvidersLsOptions o) {
            in_command("providers", [&] { providers::list_providers(o, quiet); });
          },
          [](UndeployOptions o) {
            in_command("undeploy", [&] { undeploy::run_undeploy(std::move(o)); });
          },
          [](ConfigOptions o) { in_command("config", [&] { route_config(o); }); },
      },
      std::move(*options.command));
}

// With no `to`, the script goes to standard output. Otherwise it goes into the shell's file name
// under `to`, and CreateParents::no means `to` must already exist.
void generate_completions(CompletionShell shell, const std::optional<std::filesystem::path>& to) {
  CommandNode tree = command_tree();
  set_bin_name(tree, "fennowick");
  const std::string script = completions::completion_script(shell, tree);
  if (!to) {
    with_context("write completion to standard output", [&] { utils::logs::print_out(script); });
    return;
  }
  with_context("write completion to a file", [&] {
    utils::fs::write_file(*to / completions::completion_file_name(shell), script,
                          utils::fs::CreateParents::no);
  });
}

void set_bin_name(CommandNode& tree, std::string name) {
  tree.name = std::move(name);
}

// Both refusals are raised after --cwd is applied but before the workspace is read. An edit of
// `app` is refused even at a terminal, because that check comes first.
void route_config(const ConfigOptions& options) {
  resolve_workspace_arg(options.workspace);
  if (options.edit && options.target == ConfigTarget::app) {
    throw Error(
        "The `app` config is derived from global and local configs and cannot be edited "
        "directly. Use `fennowick config global --edit` or `fennowick config local --edit` "
        "instead.");
  }
  if (options.edit && !utils::term::is_interactive()) {
    throw Error(
        "Interactive editing requires a terminal. Run this command in a TTY or edit the config "
        "file manually.");
  }
  const utils::path::Workspace workspace = read_workspace();
  const auto& app_dir = workspace.application_dir;
  // `app` has no edit path: it is shown as JSON, as the terminal view or as text. `global` and
  // `local` each name their file in the application directory.
  switch (options.target) {
    case ConfigTarget::app:
      if (options.json) {
        config::print_app_config_json(workspace);
      } else if (utils::term::views_at_terminal()) {
        ui::config::show_app_config(workspace);
      } else {
        config::print_app_config_text(workspace);
      }
      break;
    case ConfigTarget::global:
      route_file_config(options, app_dir / utils::path::CONFIG_FILE_NAME);
      break;
    case ConfigTarget::local:
      route_file_config(options, app_dir / utils::path::LOCAL_CONFIG_FILE_NAME);
      break;
  }
}

}  // namespace fennowick::cli::runner
