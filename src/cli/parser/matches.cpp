/*
 * Reads the option and subcommand matches that CLI11 recorded on a parsed tree into the plain
 * Options records. parse_options reads the global flags from the top command. read_chosen then
 * looks up the first chosen subcommand by name in the COMMANDS table and calls its reader;
 * `skills` and `commands` repeat that lookup one level down in their own action tables. Each
 * reader pulls values through small helpers that turn an absent option into false or an empty
 * optional. A helper throws ArgumentError when a required value is absent or a text is not one of
 * the allowed enum names.
 */
#include "cli/parser/matches.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <string>

#include <CLI/App.hpp>

#include "cli/parser/args.hpp"
#include "cli/parser/command.hpp"
#include "cli/parser/parse_errors.hpp"
#include "utils/path.hpp"

namespace fennowick::cli {
namespace {

namespace fs = std::filesystem;

// How the matches of one command or action become its record.
template <class Result>
struct Reader {
  // Compared for equality with the chosen subcommand's get_name(); in read_chosen the first entry
  // with an equal name wins.
  const char* name;
  // A plain function pointer, so the captureless lambdas in the tables convert to it and the
  // tables can be constexpr.
  Result (*read)(const CLI::App&);
};

// Linear search comparing `text` exactly, case included, with the name `describe` gives each
// value; the first match wins, and text matching no name throws ArgumentError quoting the text.
template <class Enum, std::size_t N>
Enum enum_from_text(const std::string& text, const std::array<Enum, N>& all,
                    PossibleValue (*describe)(Enum)) {
  for (Enum value : all) {
    if (describe(value).name == text) return value;
  }
  throw ArgumentError("invalid value '" + text + "'");
}

// True when the option occurred at least once, however many times; CLI11's get_option throws for a
// name the app does not define, so every name passed here must exist on that command.
bool flag(const CLI::App& app, const std::string& name) {
  return app.get_option(name)->count() > 0;
}

std::optional<std::string> value(const CLI::App& app, const std::string& name) {
  const CLI::results_t& results = app.get_option(name)->results();
  if (results.empty()) return std::nullopt;
  // When the option was given more than once, only the last result is kept: `--to a --to b` reads
  // as b.
  return results.back();
}

std::optional<fs::path> path_value(const CLI::App& app, const std::string& name) {
  std::optional<std::string> text = value(app, name);
  if (!text) return std::nullopt;
  // Converted through utils::path::from_utf8 only when a value is present.
  return utils::path::from_utf8(*text);
}

std::optional<std::vector<std::string>> values(const CLI::App& app, const std::string& name) {
  const CLI::Option* option = app.get_option(name);
  // Keeps "not given" (nullopt) apart from "given", so callers can leave a list unset rather than
  // empty.
  if (option->count() == 0) return std::nullopt;
  return option_values(app, *option);
}

std::string required_value(const CLI::App& app, const std::string& name) {
  std::optional<std::string> text = value(app, name);
  // The message names the argument as passed here, e.g. "NAME is required".
  if (!text) throw ArgumentError(name + " is required");
  return *text;
}

WorkspaceDirArgs read_workspace(const CLI::App& app) {
  return {path_value(app, "--cwd")};
}

CliCommand read_init(const CLI::App& app) {
  InitOptions options;
  options.dir = path_value(app, "PATH");
  // features stays unset when --features is absent; when present, each text becomes a feature kind
  // and the first unknown name throws.
  if (auto texts = values(app, "--features")) {
    options.features.emplace();
    for (const std::string& text : *texts) {
      options.features->push_back(
          enum_from_text(text, core::features::ALL_FEATURE_KINDS, feature_kind_possible_value));
    }
  }
  options.force = flag(app, "--force");
  if (auto text = value(app, "--template")) {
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
  // Positional aggregate initialisation: the argument order must follow the member order of
  // DeployOptions, so reordering its fields silently swaps the flags read here.
  return DeployOptions{path_value(app, "PATH"),     flag(app, "--force"),
                       flag(app, "--no-cache"),     flag(app, "--gitignore"),
                       flag(app, "--no-gitignore"), flag(app, "--offline"),
                       flag(app, "--dry-run"),      take_env_arg(app)};
}

AddSkillOptions read_skills_new(const CLI::App& app) {
  // Same positional order rule as DeployOptions: the list must follow the member order of
  // AddSkillOptions.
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

// Each lambda turns a narrower reader result into SkillsSubcommand; `ls` shares
// parse_sub_ls_options with COMMAND_ACTIONS.
constexpr std::array<Reader<SkillsSubcommand>, 3> SKILL_ACTIONS = {{
    {"new", [](const CLI::App& app) -> SkillsSubcommand { return read_skills_new(app); }},
    {"rm", [](const CLI::App& app) -> SkillsSubcommand { return read_skills_rm(app); }},
    {"ls", [](const CLI::App& app) -> SkillsSubcommand { return parse_sub_ls_options(app); }},
}};

constexpr std::array<Reader<CommandsSubcommand>, 3> COMMAND_ACTIONS = {{
    {"new", [](const CLI::App& app) -> CommandsSubcommand { return read_commands_new(app); }},
    {"rm", [](const CLI::App& app) -> CommandsSubcommand { return read_commands_rm(app); }},
    {"ls", [](const CLI::App& app) -> CommandsSubcommand { return parse_sub_ls_options(app); }},
}};

// The record of the subcommand the parser chose under `parent`.
template <class Result, std::size_t N>
Result read_chosen(const CLI::App& parent, const std::array<Reader<Result>, N>& readers) {
  // Only the first chosen subcommand is read; any further ones are ignored.
  const std::vector<CLI::App*> chosen = parent.get_subcommands();
  // For a bare `skills` this reads "'skills' requires a subcommand".
  if (chosen.empty()) throw ArgumentError("'" + parent.get_name() + "' requires a subcommand");
  for (const Reader<Result>& reader : readers) {
    if (chosen.front()->get_name() == reader.name) return reader.read(*chosen.front());
  }
  // Reached when the parser chose a subcommand that has no entry in `readers`.
  throw ArgumentError("unrecognized subcommand '" + chosen.front()->get_name() + "'");
}

// Entry names must equal the subcommand names defined on the tree, because a chosen command with
// no entry here makes read_chosen throw.
constexpr std::array<Reader<CliCommand>, 8> COMMANDS = {{
    {"init", read_init},
    {"gen-completions", read_gen_completions},
    {"deploy", read_deploy},
    {"skills", [](const CLI::App& app) -> CliCommand { return read_chosen(app, SKILL_ACTIONS); }},
    {"commands",
     [](const CLI::App& app) -> CliCommand { return read_chosen(app, COMMAND_ACTIONS); }},
    {"providers",
     [](const CLI::App& app) -> CliCommand { return ProvidersLsOptions{flag(app, "--json")}; }},
    {"undeploy",
     [](const CLI::App& app) -> CliCommand {
       return UndeployOptions{path_value(app, "PATH"), flag(app, "--force"),
                              flag(app, "--dry-run")};
     }},
    {"config", [](const CLI::App& app) -> CliCommand { return parse_config_options(app); }},
}};

}  // namespace

Options parse_options(const CLI::App& top) {
  Options options;
  // Each --verbose occurrence adds one level, clamped to the uint8_t maximum so the cast cannot
  // wrap: 300 occurrences read as 255.
  options.verbosity = static_cast<std::uint8_t>(std::min<std::size_t>(
      top.get_option("--verbose")->count(), std::numeric_limits<std::uint8_t>::max()));
  options.quiet = flag(top, "--quiet");
  options.ci = flag(top, "--ci");
  // With no subcommand, command stays unset instead of throwing, unlike the nested lookups for
  // `skills` and `commands`.
  if (!top.get_subcommands().empty()) options.command = read_chosen(top, COMMANDS);
  return options;
}

SubLsOptions parse_sub_ls_options(const CLI::App& action) {
  // Positional aggregate order: the workspace comes first, then the flags, then the two optional
  // filters.
  return {read_workspace(action), flag(action, "--content"), flag(action, "--json"),
          value(action, "--command"), value(action, "--skill")};
}

ConfigOptions parse_config_options(const CLI::App& config) {
  ConfigOptions options;
  options.workspace = read_workspace(config);
  // TARGET is optional; a name outside CONFIG_TARGETS throws.
  if (auto text = value(config, "TARGET")) {
    options.target = enum_from_text(*text, CONFIG_TARGETS, config_target_possible_value);
  }
  options.json = flag(config, "--json");
  options.edit = flag(config, "--edit");
  return options;
}

std::vector<fs::path> take_env_arg(const CLI::App& deploy) {
  std::vector<fs::path> paths;
  // Every --env result is kept in command-line order, whereas value() keeps only the last.
  for (const std::string& text : deploy.get_option("--env")->results())
    paths.push_back(utils::path::from_utf8(text));
  return paths;
}

}  // namespace fennowick::cli
