/*
 * Declares the whole fennowick command line with CLI11 and turns a parsed command line into option
 * records. Each command or action is one Entry row pairing a build function, which declares
 * options on a fresh subcommand, with a read function, which turns that subcommand's matches into
 * a record. build_cli_command sets up the global flags and adds the COMMANDS rows. parse_options
 * then finds the chosen subcommand by name with read_chosen, and "skills" and "commands" repeat
 * that lookup over their own action tables. Enum-valued options use the *_possible_value functions
 * both to list the accepted names and, through enum_from_text, to map text back to an enum.
 */
#include "cli/command.hpp"

// The one file that creates CLI11 commands: creating one needs the whole
// library (its formatter and configuration reader), every other file of
// the command line only reads or fills commands.
#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <string_view>

#include <CLI/CLI.hpp>

#include "build_config.hpp"
#include "cli/args.hpp"
#include "cli/describe.hpp"
#include "cli/help.hpp"
#include "cli/parse_errors.hpp"

namespace fennowick::cli {
namespace {

using core::features::FeatureKind;
namespace fs = std::filesystem;

// Passed to the top App as its description, so it heads the help page.
constexpr const char* ABOUT = "An agent configuration manager and templater for AI coding agents";

// The order of these arrays is the order in which possible values are listed, and the order
// enum_from_text searches.
constexpr std::array<InitTemplate, 3> INIT_TEMPLATES = {InitTemplate::blank, InitTemplate::starter,
                                                        InitTemplate::advanced};
constexpr std::array<ConfigTarget, 3> CONFIG_TARGETS = {ConfigTarget::app, ConfigTarget::global,
                                                        ConfigTarget::local};
constexpr std::array<CompletionShell, 5> COMPLETION_SHELLS = {
    CompletionShell::bash, CompletionShell::elvish, CompletionShell::fish,
    CompletionShell::powershell, CompletionShell::zsh};

// A command or action: how it is declared and how its matches are read.
template <class Result>
struct Entry {
  // Used as the subcommand name and also matched by read_chosen, so the build and read sides
  // always agree on it.
  const char* name;
  const char* about;
  // Declares options on the App that build_entries has just created for this row.
  void (*build)(CLI::App&);
  // Reads the same App after parsing, looking options up by the names that build declared.
  Result (*read)(const CLI::App&);
};

template <class Enum, std::size_t N>
std::vector<PossibleValue> possible_values(const std::array<Enum, N>& all,
                                           PossibleValue (*describe)(Enum)) {
  // Keeps the order of the input array, so help lists values in enum-table order.
  std::vector<PossibleValue> values;
  for (Enum value : all)
    values.push_back(describe(value));
  return values;
}

template <class Enum, std::size_t N>
Enum enum_from_text(const std::string& text, const std::array<Enum, N>& all,
                    PossibleValue (*describe)(Enum)) {
  // A linear search over every enum value, matching the exact name; e.g. "starter" returns
  // InitTemplate::starter.
  for (Enum value : all) {
    if (describe(value).name == text) return value;
  }
  // Unknown text such as "--template fancy" ends here with "invalid value 'fancy'".
  throw ArgumentError("invalid value '" + text + "'");
}

// ---- declaring ----

void add_name(CLI::App& app, const std::string& help) {
  // Read back with required_value(app, "NAME"), which throws ArgumentError if no name was matched.
  add_positional(app, "NAME", help, ValueKind::text, Presence::required);
}

void add_deploy_pair(CLI::App& app, const std::string& deploy_help,
                     const std::string& no_deploy_help) {
  CLI::Option* deploy = add_flag(app, "--deploy", deploy_help);
  // CLI11 rejects a command line that gives both flags. Each flag is still read separately, and
  // auto_deploy combines them.
  deploy->excludes(add_flag(app, "--no-deploy", no_deploy_help));
}

void build_init(CLI::App& app) {
  // Optional: when PATH is absent, path_value returns nullopt rather than an empty path.
  add_positional(app, "PATH", "Workspace root directory to initialise (default: current directory)",
                 ValueKind::directory, Presence::optional);
  // Comma-split and repeatable, so "--features a,b --features c" gives three names; read_init
  // converts each to a FeatureKind and throws ArgumentError on an unknown one.
  CLI::Option* features = add_repeated_value(app, "--features", "FEATURES", "Features to scaffold",
                                             ValueKind::text, Split::at_commas);
  add_value_list(app, *features,
                 possible_values(core::features::ALL_FEATURE_KINDS, feature_kind_possible_value));
  add_flag(app, "-f,--force", "Force overwriting existing configuration");
  CLI::Option* init_template =
      add_single_value(app, "--template", "TEMPLATE", "Template to scaffold from");
  add_value_list(app, *init_template,
                 possible_values(INIT_TEMPLATES, init_template_possible_value));
  // Unlike --features, targets have no value list here and are passed on as raw strings.
  add_repeated_value(app, "--targets", "TARGETS", "Provider targets to deploy to", ValueKind::text,
                     Split::at_commas);
}

void build_gen_completions(CLI::App& app) {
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
  // The two .gitignore flags exclude each other the same way as the deploy pair.
  gitignore->excludes(add_flag(app, "--no-gitignore", "Never update .gitignore"));
  add_flag(app, "--offline", "resolve templates only from the local cache");
  add_flag(app, "--dry-run", "Preview what would be deployed without writing any files");
  // Split::none keeps each --env as one path. take_env_arg returns them in command-line order,
  // which is how later files can override earlier ones.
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
  // Taken as a single string here; the commands code splits it at commas later.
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
  CLI::Option* target =
      add_positional(app, "TARGET", "Config target", ValueKind::text, Presence::optional)
          ->default_str(config_target_possible_value(ConfigTarget::app).name);
  add_value_list(app, *target, possible_values(CONFIG_TARGETS, config_target_possible_value));
  CLI::Option* json = add_flag(app, "--json", "Output as JSON");
  // --json and --edit cannot be combined.
  json->excludes(
      add_flag(app, "--edit", "Edit config interactively (only for global/local targets)"));
}

// ---- reading ----

bool flag(const CLI::App& app, const std::string& name) {
  // CLI11's get_option throws when the name was never declared on this App, so every name read
  // here must match one used by the build function. Any declared name works, e.g. "--force" for
  // "-f,--force".
  return app.get_option(name)->count() > 0;
}

std::optional<std::string> value(const CLI::App& app, const std::string& name) {
  // Only the last recorded result is used, so when an option holds several results the last one
  // wins.
  const CLI::results_t& results = app.get_option(name)->results();
  if (results.empty()) return std::nullopt;
  return results.back();
}

std::optional<fs::path> path_value(const CLI::App& app, const std::string& name) {
  std::optional<std::string> text = value(app, name);
  if (!text) return std::nullopt;
  return fs::path(*text);
}

std::optional<std::vector<std::string>> values(const CLI::App& app, const std::string& name) {
  const CLI::Option* option = app.get_option(name);
  // nullopt means not given, which the records keep apart from a given but empty list.
  if (option->count() == 0) return std::nullopt;
  return option_values(app, *option);
}

std::string required_value(const CLI::App& app, const std::string& name) {
  std::optional<std::string> text = value(app, name);
  // The message uses the option name, e.g. "NAME is required".
  if (!text) throw ArgumentError(name + " is required");
  return *text;
}

WorkspaceDirArgs read_workspace(const CLI::App& app) {
  return {path_value(app, "--cwd")};
}

CliCommand read_init(const CLI::App& app) {
  InitOptions options;
  options.dir = path_value(app, "PATH");
  if (auto texts = values(app, "--features")) {
    // The optional is engaged before the loop, so once --features is given the record holds a list
    // even if no names are added to it.
    options.features.emplace();
    for (const std::string& text : *texts) {
      options.features->push_back(
          enum_from_text(text, core::features::ALL_FEATURE_KINDS, feature_kind_possible_value));
    }
  }
  options.force = flag(app, "--force");
  if (auto text = value(app, "--template")) {
    // When --template is absent, template_ keeps its default in InitOptions.
    options.template_ = enum_from_text(*text, INIT_TEMPLATES, init_template_possible_value);
  }
  options.targets = values(app, "--targets");
  return options;
}

CliCommand read_gen_completions(const CLI::App& app) {
  return GenCompletions{enum_from_text(required_value(app, "--shell"), COMPLETION_SHELLS,
                                       completion_shell_possible_value),
                        path_value(app, "--to")};
}

CliCommand read_deploy(const CLI::App& app) {
  // Aggregate initialisation is positional, so these arguments must stay in DeployOptions' member
  // order. The same holds for the other braced records below.
  return DeployOptions{path_value(app, "PATH"),     flag(app, "--force"),
                       flag(app, "--no-cache"),     flag(app, "--gitignore"),
                       flag(app, "--no-gitignore"), flag(app, "--offline"),
                       flag(app, "--dry-run"),      take_env_arg(app)};
}

AddSkillOptions read_skills_new(const CLI::App& app) {
  return {read_workspace(app),     required_value(app, "NAME"),   value(app, "--description"),
          value(app, "--license"), value(app, "--compatibility"), flag(app, "--force"),
          flag(app, "--deploy"),   flag(app, "--no-deploy")};
}

RmSkillOptions read_skills_rm(const CLI::App& app) {
  return {read_workspace(app), required_value(app, "NAME"), flag(app, "--force"),
          flag(app, "--deploy"), flag(app, "--no-deploy")};
}

AddCommandOptions read_commands_new(const CLI::App& app) {
  return {read_workspace(app),      required_value(app, "NAME"), value(app, "--description"),
          value(app, "--category"), value(app, "--tags"),        flag(app, "--force"),
          flag(app, "--deploy"),    flag(app, "--no-deploy")};
}

RmCommandOptions read_commands_rm(const CLI::App& app) {
  return {read_workspace(app), required_value(app, "NAME"), flag(app, "--force"),
          flag(app, "--deploy"), flag(app, "--no-deploy")};
}

// The lambdas capture nothing, so they convert to the plain function pointers Entry holds and the
// table stays constexpr; each one wraps a specific record into the SkillsSubcommand variant.
constexpr std::array<Entry<SkillsSubcommand>, 3> SKILL_ACTIONS = {{
    {"new", "Create a new skill scaffold", build_skills_new,
     [](const CLI::App& app) -> SkillsSubcommand { return read_skills_new(app); }},
    {"rm", "Remove a skill", build_skills_rm,
     [](const CLI::App& app) -> SkillsSubcommand { return read_skills_rm(app); }},
    {"ls", "List skills", build_sub_ls_args,
     [](const CLI::App& app) -> SkillsSubcommand { return parse_sub_ls_options(app); }},
}};

constexpr std::array<Entry<CommandsSubcommand>, 3> COMMAND_ACTIONS = {{
    {"new", "Create a new command", build_commands_new,
     [](const CLI::App& app) -> CommandsSubcommand { return read_commands_new(app); }},
    {"rm", "Remove a command", build_commands_rm,
     [](const CLI::App& app) -> CommandsSubcommand { return read_commands_rm(app); }},
    {"ls", "List commands", build_sub_ls_args,
     [](const CLI::App& app) -> CommandsSubcommand { return parse_sub_ls_options(app); }},
}};

// The `help [COMMAND]...` command of `parent`, after its other subcommands.
void add_help_command(CLI::App& parent) {
  CLI::App* help = parent.add_subcommand(
      std::string(HELP_COMMAND), "Print this message or the help of the given subcommand(s)");
  // Accepts zero or more command names, so a bare "help" prints the parent's page and "help skills
  // new" walks down to an action.
  help->add_option("COMMAND", "Print help for the subcommand(s)")
      ->expected(0, -1)
      ->allow_extra_args()
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
}

template <class Result, std::size_t N>
void build_entries(CLI::App& parent, const std::array<Entry<Result>, N>& entries) {
  // Table order becomes subcommand order in the help output.
  for (const Entry<Result>& entry : entries)
    entry.build(*parent.add_subcommand(entry.name, entry.about));
}

// The record of the subcommand the parser chose under `parent`.
template <class Result, std::size_t N>
Result read_chosen(const CLI::App& parent, const std::array<Entry<Result>, N>& entries) {
  // Only the front entry is examined; the parents allow at most one subcommand, so no other choice
  // can be lost.
  const std::vector<CLI::App*> chosen = parent.get_subcommands();
  // e.g. "fennowick skills" on its own yields "'skills' requires a subcommand".
  if (chosen.empty()) throw ArgumentError("'" + parent.get_name() + "' requires a subcommand");
  for (const Entry<Result>& entry : entries) {
    if (chosen.front()->get_name() == entry.name) return entry.read(*chosen.front());
  }
  // Reached when the chosen subcommand has no row, such as a help subcommand added by
  // add_help_command.
  throw ArgumentError("unrecognized subcommand '" + chosen.front()->get_name() + "'");
}

template <class Result, std::size_t N>
void build_actions(CLI::App& app, const std::array<Entry<Result>, N>& actions) {
  // In CLI11 a positive count sets both the minimum and the maximum, so exactly one action must be
  // given.
  app.require_subcommand(1);
  build_entries(app, actions);
  add_help_command(app);
}

// "skills" and "commands" use build_actions and read_chosen with their own tables, giving a second
// level of the same dispatch.
constexpr std::array<Entry<CliCommand>, 8> COMMANDS = {{
    {"init", "Initialize .fennowick directory with the given template", build_init, read_init},
    {"gen-completions", "Generate completions for the given shell", build_gen_completions,
     read_gen_completions},
    {"deploy", "Deploy templates", build_deploy, read_deploy},
    {"skills", "Manage skills", [](CLI::App& app) { build_actions(app, SKILL_ACTIONS); },
     [](const CLI::App& app) -> CliCommand { return read_chosen(app, SKILL_ACTIONS); }},
    {"commands", "Manage commands", [](CLI::App& app) { build_actions(app, COMMAND_ACTIONS); },
     [](const CLI::App& app) -> CliCommand { return read_chosen(app, COMMAND_ACTIONS); }},
    {"providers", "List providers from the registry", build_providers,
     [](const CLI::App& app) -> CliCommand { return ProvidersLsOptions{flag(app, "--json")}; }},
    {"undeploy", "Remove all files deployed by the last `fennowick deploy` run", build_undeploy,
     [](const CLI::App& app) -> CliCommand {
       return UndeployOptions{path_value(app, "PATH"), flag(app, "--force"),
                              flag(app, "--dry-run")};
     }},
    {"config", "Inspect or edit the workspace configuration", build_config,
     [](const CLI::App& app) -> CliCommand { return parse_config_options(app); }},
}};

}  // namespace

std::unique_ptr<CLI::App> build_cli_command() {
  // CLI11 takes the description first and the program name second.
  auto top = std::make_unique<CLI::App>(ABOUT, "fennowick");
  install_help(*top);
  // A counting option; parse_options caps the count at 255, so "-v" gives 1 and "-vv" gives 2.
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
  // Zero commands is allowed, so global flags such as --version can be used alone; options.command
  // then stays empty.
  top->require_subcommand(0, 1);
  build_subcommands(*top);
  // Added after the table rows so that help is listed last among the subcommands.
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
  // Feature names and help texts come from the core feature tables, so --features accepts exactly
  // the names those tables display.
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
  // Only reached for a value outside the named enumerators; the enum arrays above never pass one.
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
  switch (shell) {
    case CompletionShell::bash:
      // The shells have no help text, only names.
      return {"bash", ""};
    case CompletionShell::elvish:
      return {"elvish", ""};
    case CompletionShell::fish:
      return {"fish", ""};
    case CompletionShell::powershell:
      return {"powershell", ""};
    case CompletionShell::zsh:
      return {"zsh", ""};
  }
  return {};
}

Options parse_options(const CLI::App& top) {
  Options options;
  // Clamped before narrowing, so 300 repetitions of -v give 255 instead of wrapping around to 44.
  options.verbosity = static_cast<std::uint8_t>(std::min<std::size_t>(
      top.get_option("--verbose")->count(), std::numeric_limits<std::uint8_t>::max()));
  options.quiet = flag(top, "--quiet");
  options.ci = flag(top, "--ci");
  // Reads a command only when one was chosen, because read_chosen throws on an empty choice.
  if (!top.get_subcommands().empty()) options.command = read_chosen(top, COMMANDS);
  return options;
}

SubLsOptions parse_sub_ls_options(const CLI::App& action) {
  return {read_workspace(action), flag(action, "--content"), flag(action, "--json"),
          value(action, "--command"), value(action, "--skill")};
}

ConfigOptions parse_config_options(const CLI::App& config) {
  ConfigOptions options;
  options.workspace = read_workspace(config);
  // A target name that is not in CONFIG_TARGETS throws ArgumentError from enum_from_text.
  if (auto text = value(config, "TARGET")) {
    options.target = enum_from_text(*text, CONFIG_TARGETS, config_target_possible_value);
  }
  options.json = flag(config, "--json");
  options.edit = flag(config, "--edit");
  return options;
}

std::vector<fs::path> take_env_arg(const CLI::App& deploy) {
  std::vector<fs::path> paths;
  // Reads every result, not just the last, in command-line order; with no --env the vector is
  // empty.
  for (const std::string& text : deploy.get_option("--env")->results())
    paths.emplace_back(text);
  return paths;
}

CommandLine parse_command_line(int argc, const char* const* argv) {
  std::unique_ptr<CLI::App> top = build_cli_command();
  // When parse_arguments returns a report, the run ends with that report and no options are read.
  if (std::optional<ParseReport> report = parse_arguments(*top, argc, argv)) return *report;
  try {
    return parse_options(*top);
  } catch (const CLI::ParseError& error) {
    // Errors raised while reading the matches are of type CLI::ParseError and are turned into a
    // report against a freshly built command tree.
    return error_report(*build_cli_command(), error);
  }
}

std::string help_text() {
  // Each call builds a new command tree, so help text and the tree description never share state
  // with a parse.
  return help_page(*build_cli_command());
}

CommandNode command_tree() {
  return describe(*build_cli_command(), Depth::whole_tree);
}

}  // namespace fennowick::cli
