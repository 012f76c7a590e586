/*
 * Reads a CLI11 App tree into the plain CommandNode and ArgNode description used for help and
 * completion, and finds commands in that tree. describe reads one app's name, about text and
 * arguments. For Depth::whole_tree it also recurses into every subcommand and then rebuilds each
 * help command's children, so completion can name commands after `help`. describe_arg reads one
 * option and takes value lists, kinds and comma-list flags from arg_notes. The path helpers climb
 * get_parent links to reach the top.
 */
#include "cli/parser/describe.hpp"

#include <algorithm>

#include <CLI/App.hpp>

#include "cli/parser/arg_notes.hpp"
#include "cli/parser/help.hpp"

namespace fennowick::cli {
namespace {

bool is_help_or_version(const CLI::App& app, const CLI::Option* option) {
  // Help and version are held back here so that describe_args can place them last.
  return option == app.get_help_ptr() || option == app.get_version_ptr();
}

const CLI::App& top_of(const CLI::App& app) {
  const CLI::App* top = &app;
  while (top->get_parent() != nullptr)
    top = top->get_parent();
  return *top;
}

void append_plain_options(const CLI::App& app, const CLI::App& owner, std::vector<ArgNode>& args) {
  for (const CLI::Option* option : owner.get_options()) {
    // Each option is described against `app`, so notes are looked up from the command being
    // described, even for options the top owns.
    if (!is_help_or_version(owner, option)) args.push_back(describe_arg(app, *option));
  }
}

std::vector<ArgNode> describe_args(const CLI::App& app) {
  std::vector<ArgNode> args;
  append_plain_options(app, app, args);
  const CLI::App& top = top_of(app);
  // The top's options are global and are listed under every subcommand; for the top itself this
  // step is skipped so they appear only once.
  if (&top != &app) append_plain_options(app, top, args);
  // Help and version come last, after both the command's own options and the global ones.
  if (app.get_help_ptr() != nullptr) args.push_back(describe_arg(app, *app.get_help_ptr()));
  if (app.get_version_ptr() != nullptr) args.push_back(describe_arg(app, *app.get_version_ptr()));
  return args;
}

// `command` as the word after `help` names it: its name, its subcommands named the same way
// (a `help` among them has nothing below it) and the options of `help` itself.
CommandNode help_target(const CommandNode& command, const std::vector<ArgNode>& options) {
  // Each target carries help's own options rather than the options of the command it names.
  CommandNode target{command.name, command.about, options, {}, false};
  // A target named help gets no children, so `help help ...` does not recurse further.
  if (command.name == HELP_COMMAND) return target;
  for (const CommandNode& sub : command.subcommands)
    target.subcommands.push_back(help_target(sub, options));
  return target;
}

// For completion, `help [COMMAND]...` is a tree of its own: its words name the commands beside
// it, then theirs, so each word is completed as the command path it continues.
void name_help_targets(CommandNode& command) {
  const auto help = std::find_if(command.subcommands.begin(), command.subcommands.end(),
                                 [](const CommandNode& sub) { return sub.name == HELP_COMMAND; });
  if (help == command.subcommands.end()) return;
  // Positionals are dropped because the command names now stand as subcommands, so each word after
  // `help` completes as a command path. For example, `help deploy <TAB>` offers deploy's
  // subcommands.
  std::erase_if(help->args, [](const ArgNode& arg) { return arg.positional; });
  std::vector<CommandNode> targets;
  for (const CommandNode& sub : command.subcommands)
    targets.push_back(help_target(sub, help->args));
  help->subcommands = std::move(targets);
}

}  // namespace

ArgNode describe_arg(const CLI::App& app, const CLI::Option& option) {
  ArgNode arg;
  // Only the first short name and the first long name are kept.
  if (!option.get_snames().empty()) arg.short_name = option.get_snames().front();
  if (!option.get_lnames().empty()) arg.long_name = option.get_lnames().front();
  arg.positional = option.get_positional();
  if (arg.positional) {
    arg.value_name = option.get_name(true, false);
  } else if (option.get_expected_max() > 0) {
    arg.value_name = option.get_type_name();
  }
  arg.help = option.get_description();
  arg.required = option.get_required();
  arg.repeatable = is_repeatable(option);
  if (!option.get_default_str().empty()) arg.default_value = option.get_default_str();
  for (const CLI::Option* other : option.get_excludes()) {
    // Each excluded option is recorded by its long name, or by its short name when it has none;
    // lists_conflict matches names the same way.
    arg.conflicts.push_back(other->get_lnames().empty() ? other->get_snames().front()
                                                        : other->get_lnames().front());
  }
  // Options without a note keep the default value list, kind and comma-list flag.
  if (const ArgNote* note = arg_notes(app).find(option)) {
    arg.values = note->values;
    arg.kind = note->kind;
    arg.comma_list = note->comma_list;
  }
  return arg;
}

CommandNode describe(const CLI::App& app, Depth depth) {
  CommandNode command;
  command.name = app.get_name();
  command.about = app.get_description();
  // A minimum of at least one subcommand makes the usage line show <COMMAND> instead of [COMMAND].
  command.subcommand_required = app.get_require_subcommand_min() > 0;
  command.args = describe_args(app);
  // The always-true filter asks CLI11 for every subcommand; without a filter, get_subcommands
  // returns only the ones parsing selected.
  for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; })) {
    if (depth == Depth::whole_tree) {
      command.subcommands.push_back(describe(*sub, depth));
    } else {
      CommandNode summary;
      summary.name = sub->get_name();
      summary.about = sub->get_description();
      command.subcommands.push_back(std::move(summary));
    }
  }
  // Runs after the recursion, so each help sees its sibling commands fully described.
  if (depth == Depth::whole_tree) name_help_targets(command);
  return command;
}

std::vector<const CLI::App*> command_path(const CLI::App& app) {
  std::vector<const CLI::App*> path;
  for (const CLI::App* at = &app; at != nullptr; at = at->get_parent())
    path.push_back(at);
  // The path is collected from the bottom up, then reversed so the top comes first.
  std::reverse(path.begin(), path.end());
  return path;
}

std::string command_path_text(const CLI::App& app) {
  std::string text;
  for (const CLI::App* at : command_path(app)) {
    if (!text.empty()) text += ' ';
    text += at->get_name();
  }
  return text;
}

const CLI::App& selected_command(const CLI::App& top) {
  const CLI::App* at = &top;
  // Uses the unfiltered get_subcommands, which lists only parsed subcommands, and follows the
  // first one at each level down to the deepest.
  while (!at->get_subcommands().empty())
    at = at->get_subcommands().front();
  return *at;
}

const CLI::App* named_subcommand(const CLI::App& app, const std::string& name) {
  for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; })) {
    if (sub->get_name() == name) return sub;
  }
  return nullptr;
}

}  // namespace fennowick::cli
