/*
 * Builds the whole command tree from static Entry tables and provides the entry points that parse
 * a command line, render the top help page and describe the tree. Each Entry pairs a name and
 * about text with a builder that declares its arguments through the args.hpp helpers. `skills` and
 * `commands` require exactly one action and get their own `help` subcommand. parse_command_line
 * builds a fresh tree, runs parse_arguments, and calls parse_options only when no report came
 * back. The PossibleValue functions give the names the value lists accept and show in help.
 */
#include "cli/parser/command.hpp"

// The one file that creates CLI11 commands; `cli/matches` reads what the
// parser found in them.
#include <array>
#include <optional>
#include <string_view>

#include <CLI/App.hpp>

#include "build_config.hpp"
#include "cli/parser/args.hpp"
#include "cli/parser/describe.hpp"
#include "cli/parser/help.hpp"
#include "cli/parser/matches.hpp"

namespace fennowick::cli {
namespace {

using core::features::FeatureKind;

constexpr const char* ABOUT = "An agent configuration manager and templater for AI coding agents";

// A command or action and how its arguments are declared.
struct Entry {
  const char* name;
  const char* about;
  void (*build)(CLI::App&);
};

// Maps each enumerator of `all`, in array order, to its name and help; that order is the order of
// the accepted-values list.
template <class Enum, std::size_t N>
std::vector<PossibleValue> possible_values(const std::array<Enum, N>& all,
                                           PossibleValue (*describe)(Enum)) {
  std::vector<PossibleValue> values;
  for (Enum value : all)
    values.push_back(describe(value));
  return values;
}

// Every `new` and `rm` action takes this required NAME.
void add_name(CLI::App& app, const std::string& help) {
  add_positional(app, "NAME", help, ValueKind::text, Presence::required);
}

// Declared as conflicting, so giving both '--deploy' and '--no-deploy' fails with
// conflict_message's wording.
void add_deploy_pair(CLI::App& app, const std::string& deploy_help,
                     const std::string& no_deploy_help) {
  CLI::Option* deploy = add_flag(app, "--deploy", deploy_help);
  deploy->excludes(add_flag(app, "--no-deploy", no_deploy_help));
}

void build_init(CLI::App& app) {
  add_positional(app, "PATH", "Workspace root directory to initialise (default: current directory)",
                 ValueKind::directory, Presence::optional);
  // '--features' is a comma list checked piece by piece against the kinds in ALL_FEATURE_KINDS,
  // and '--targets' is split the same way but accepts any text.
  CLI::Option* features = add_repeated_value(app, "--features", "FEATURES", "Features to scaffold",
                                             ValueKind::text, Split::at_commas);
  add_value_list(app, *features,
                 possible_values(core::features::ALL_FEATURE_KINDS, feature_kind_possible_value));
  add_flag(app, "-f,--force", "Force overwriting existing configuration");
  CLI::Option* init_template =
      add_single_value(app, "--template", "TEMPLATE", "Template to scaffold from");
  add_value_list(app, *init_template,
                 possible_values(INIT_TEMPLATES, init_template_possible_value));
  add_repeated_value(app, "--targets", "TARGETS", "Provider targets to deploy to", ValueKind::text,
                     Split::at_commas);
}

void build_gen_completions(CLI::App& app) {
  // required() is set on the option add_single_value returns, so a missing '--shell' is a
  // RequiredError, which required_message lists.
  CLI::Option* shell =
      add_single_value(app, "-s,--shell", "SHELL", "Set the shell for generating completions")
          ->required();
  add_value_list(app, *shell, possible_values(COMPLETION_SHELLS, completion_shell_possible_value));
  add_single_value(app, "--to", "TO", "Set the out directory for writing completions file",
                   ValueKind::directory);
}

void build_deploy(CLI::App& app) {
  add_positional(app, "PATH", "Workspace root directory containing `.fennowick/`",
                 ValueKind::directory, Presence::optional);
  add_flag(app, "-f,--force", "Force overwrite all target files regardless of cache state");
  add_flag(app, "--no-cache", "re-render without hash lookup and write all target files");
  CLI::Option* gitignore =
      add_flag(app, "--gitignore", "Always update .gitignore without prompting");
  gitignore->excludes(add_flag(app, "--no-gitignore", "Never update .gitignore"));
  add_flag(app, "--offline", "resolve templates only from the local cache");
  add_flag(app, "--dry-run", "Preview what would be deployed without writing any files");
  // Split::none keeps each path whole, so a file name containing a comma stays one path; the files
  // keep command-line order.
  add_repeated_value(app, "--env", "ENV",
                     "Custom `.env` file(s) to load; later files override earlier ones when "
                     "duplicate keys exist",
                     ValueKind::file, Split::none);
}

void build_skills_new(CLI::App& app) {
  build_workspace_dir_args(app);
  add_name(app, "Name of the skill");
  add_single_value(app, "-d,--description", "DESCRIPTION", "Short description of the skill");
  add_single_value(app, "-l,--license", "LICENSE", "License for the skill (e.g. MIT)");
  add_single_value(app, "--compatibility", "COMPATIBILITY", "Compatibility notes for the skill");
  add_flag(app, "-f,--force", "Overwrite if the skill already exists");
  add_deploy_pair(app, "Deploy automatically after creating the skill",
                  "Skip automatic deploy after creating the skill");
}

void build_skills_rm(CLI::App& app) {
  build_workspace_dir_args(app);
  add_name(app, "Name of the skill to remove");
  add_flag(app, "-f,--force", "Skip the confirmation prompt");
  add_deploy_pair(app, "Deploy automatically after removing the skill",
                  "Skip automatic deploy after removing the skill");
}

void build_commands_new(CLI::App& app) {
  build_workspace_dir_args(app);
  add_name(app, "Name of the command");
  add_single_value(app, "-d,--description", "DESCRIPTION", "Short description of the command");
  add_single_value(app, "-c,--category", "CATEGORY", "Category for the command");
  add_single_value(app, "-t,--tags", "TAGS", "Comma-separated tags for the command");
  add_flag(app, "-f,--force", "Overwrite if the file already exists");
  add_deploy_pair(app, "Deploy automatically after creating the command",
                  "Skip automatic deploy after creating the command");
}

void build_commands_rm(CLI::App& app) {
  build_workspace_dir_args(app);
  add_name(app, "Name of the command to remove");
  add_flag(app, "-f,--force", "Skip the confirmation prompt");
  add_deploy_pair(app, "Deploy automatically after removing the command",
                  "Skip automatic deploy after removing the command");
}

void build_providers(CLI::App& app) {
  add_flag(app, "--json", "Output as JSON array instead of text");
}

void build_undeploy(CLI::App& app) {
  add_positional(app, "PATH", "Workspace root directory containing `.fennowick/`",
                 ValueKind::directory, Presence::optional);
  add_flag(app, "-f,--force",
           "Skip confirmation prompt and delete user-edited files without asking");
  add_flag(app, "--dry-run",
           "Preview what would be undeployed without deleting any files, clearing cache, or "
           "touching .gitignore");
}

void build_config(CLI::App& app) {
  build_workspace_dir_args(app);
  // default_str records 'app', the name config_target_possible_value gives ConfigTarget::app, and
  // the value list checks any TARGET given.
  CLI::Option* target =
      add_positional(app, "TARGET", "Config target", ValueKind::text, Presence::optional)
          ->default_str(config_target_possible_value(ConfigTarget::app).name);
  add_value_list(app, *target, possible_values(CONFIG_TARGETS, config_target_possible_value));
  CLI::Option* json = add_flag(app, "--json", "Output as JSON");
  // The conflict makes '--json --edit' a parse error, so the handler never sees both set.
  json->excludes(
      add_flag(app, "--edit", "Edit config interactively (only for global/local targets)"));
}

// Both action tables use build_sub_ls_args, so 'skills ls' also accepts --command and 'commands
// ls' also accepts --skill.
constexpr std::array<Entry, 3> SKILL_ACTIONS = {{
    {"new", "Create a new skill scaffold", build_skills_new},
    {"rm", "Remove a skill", build_skills_rm},
    {"ls", "List skills", build_sub_ls_args},
}};

constexpr std::array<Entry, 3> COMMAND_ACTIONS = {{
    {"new", "Create a new command", build_commands_new},
    {"rm", "Remove a command", build_commands_rm},
    {"ls", "List commands", build_sub_ls_args},
}};

// The `help [COMMAND]...` command of `parent`, after its other subcommands.
void add_help_command(CLI::App& parent) {
  // expected(0, -1) lets COMMAND take any number of words, including none, and help_command_report
  // reads them in order.
  CLI::App* help = parent.add_subcommand(
      std::string(HELP_COMMAND), "Print this message or the help of the given subcommand(s)");
  help->add_option("COMMAND", "Print help for the subcommand(s)")
      ->expected(0, -1)
      ->allow_extra_args()
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
}

template <std::size_t N>
void build_entries(CLI::App& parent, const std::array<Entry, N>& entries) {
  // Adds each entry as a subcommand in table order and lets its builder declare the arguments.
  for (const Entry& entry : entries)
    entry.build(*parent.add_subcommand(entry.name, entry.about));
}

template <std::size_t N>
void build_actions(CLI::App& app, const std::array<Entry, N>& actions) {
  // With one action required, a bare 'skills' or 'commands' ends in an error that missing_action
  // recognizes. `help` is added after the actions.
  app.require_subcommand(1);
  build_entries(app, actions);
  add_help_command(app);
}

constexpr std::array<Entry, 8> COMMANDS = {{
    {"init", "Initialize .fennowick directory with the given template", build_init},
    {"gen-completions", "Generate completions for the given shell", build_gen_completions},
    {"deploy", "Deploy templates", build_deploy},
    {"skills", "Manage skills", [](CLI::App& app) { build_actions(app, SKILL_ACTIONS); }},
    {"commands", "Manage commands", [](CLI::App& app) { build_actions(app, COMMAND_ACTIONS); }},
    {"providers", "List providers from the registry", build_providers},
    {"undeploy", "Remove all files deployed by the last `fennowick deploy` run", build_undeploy},
    {"config", "Inspect or edit the workspace configuration", build_config},
}};

}  // namespace

std::unique_ptr<CLI::App> build_cli_command() {
  // The value builders write through arg_notes, which throws without a NotedFormatter, so the tree
  // must carry one before build_subcommands runs.
  auto top = std::make_unique<CLI::App>(ABOUT, "fennowick");
  install_help(*top);
  add_count(*top, "-v,--verbose",
            "Verbosity level — specify up to 2 times (-v for debug, -vv for trace)");
  add_flag(*top, "-q,--quiet", "Quiet - only print errors");
  add_flag(*top, "--ci",
           "Force non-interactive CI mode; suppresses all prompts (equivalent to "
           "FENNOWICK_CI=true)");
  add_version_flag(*top, build_config::VERSION);
  // Subcommands inherit both: unknown options go up to the global ones, and
  // once a command is chosen no second command word is recognised.
  top->fallthrough();
  // Zero or one command word: a line naming no command is accepted by CLI11.
  top->require_subcommand(0, 1);
  // CLI11 reads "/name" as an option on Windows: there it is a path, as everywhere.
  top->allow_windows_style_options(false);
  build_subcommands(*top);
  // Added after the eight commands, so it follows them among the top command's subcommands.
  add_help_command(*top);
  return top;
}

void build_subcommands(CLI::App& top) {
  build_entries(top, COMMANDS);
}

void build_workspace_dir_args(CLI::App& app) {
  add_single_value(app, "--cwd", "PATH", "Workspace root directory containing `.fennowick/`",
                   ValueKind::directory);
}

void build_sub_ls_args(CLI::App& app) {
  build_workspace_dir_args(app);
  add_flag(app, "--content", "Show descriptions and content of each item");
  add_flag(app, "--json", "Output as JSON array");
  add_single_value(app, "--command", "COMMAND", "Filter by command name (for `commands ls`)");
  add_single_value(app, "--skill", "SKILL", "Filter by skill name (for `skills ls`)");
}

PossibleValue feature_kind_possible_value(FeatureKind kind) {
  return {std::string(core::features::display_feature_kind(kind)),
          std::string(core::features::feature_kind_help(kind))};
}

PossibleValue init_template_possible_value(InitTemplate init_template) {
  switch (init_template) {
    case InitTemplate::blank:
      return {"blank", "Minimal scaffolding"};
    case InitTemplate::starter:
      return {"starter", "Variables, env & rendering"};
    case InitTemplate::advanced:
      return {"advanced", "Custom provider & overrides"};
  }
  // Reached only for a value outside the enumerators, which gets an empty name and help.
  return {};
}

PossibleValue config_target_possible_value(ConfigTarget target) {
  switch (target) {
    case ConfigTarget::app:
      return {"app", "runtime config (default)"};
    case ConfigTarget::global:
      return {"global", "config.toml"};
    case ConfigTarget::local:
      return {"local", "local.config.toml"};
  }
  return {};
}

PossibleValue completion_shell_possible_value(CompletionShell shell) {
  // Shell values carry no help text.
  return {std::string(completions::shell_entry(shell).name), ""};
}

CommandLine parse_command_line(int argc, const char* const* argv) {
  // A fresh tree per call. A ParseError from parse_options is reported against a newly built tree,
  // so its usage line is the top command's.
  std::unique_ptr<CLI::App> top = build_cli_command();
  if (std::optional<ParseReport> report = parse_arguments(*top, argc, argv)) return *report;
  try {
    return parse_options(*top);
  } catch (const CLI::ParseError& error) {
    return error_report(*build_cli_command(), error);
  }
}

std::string help_text() {
  // The help page of an unparsed tree, that is, of the top command.
  return help_page(*build_cli_command());
}

CommandNode command_tree() {
  // The whole tree as data, every level included.
  return describe(*build_cli_command(), Depth::whole_tree);
}

}  // namespace fennowick::cli
