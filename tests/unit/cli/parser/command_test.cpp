/*
 * Tests `parse_command_line` through three tables. Argument lists that name a command must yield
 * an exact Options record. Bad lists must end in a ParseReport with status 2 on standard error
 * whose text matches a POSIX extended regular expression. Help and version requests must report
 * status 0 on standard output. `parse` and `report` check which alternative the returned
 * CommandLine holds and log a test failure otherwise. The last tests walk every command of
 * `build_cli_command` and check that `help_layout` wraps pages only between words and within the
 * width.
 */
#include "cli/parser/command.hpp"

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <CLI/App.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cli/parser/describe.hpp"
#include "cli/parser/help_layout.hpp"
#include "utils/logs.hpp"
#include "utils/text.hpp"

// The tables name only the fields that differ from a record's defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace fennowick::cli {

// Readable failures for the table below.
void PrintTo(const Options& options, std::ostream* out) {
  *out << "{verbosity=" << int(options.verbosity) << " quiet=" << options.quiet
       << " ci=" << options.ci
       << " command=" << (options.command ? std::to_string(options.command->index()) : "none")
       << "}";
}

namespace {

using core::features::FeatureKind;
using ::testing::HasSubstr;
using utils::logs::Stream;

// The program name goes first as argv[0]. The pointers come from `args`, which outlives the parse
// call.
CommandLine parse_line(const std::vector<std::string>& args) {
  std::vector<const char*> argv{"fennowick"};
  for (const std::string& arg : args)
    argv.push_back(arg.c_str());
  return parse_command_line(static_cast<int>(argv.size()), argv.data());
}

// The options of a command line that names something to run.
Options parse(const std::vector<std::string>& args) {
  CommandLine line = parse_line(args);
  // On a report, a default Options is returned after the failure, so the table's comparison still
  // runs and prints both records.
  if (const auto* report = std::get_if<ParseReport>(&line)) {
    ADD_FAILURE() << "unexpected report: " << report->text;
    return {};
  }
  return std::get<Options>(std::move(line));
}

// The report of a command line that ends in the parser.
ParseReport report(const std::vector<std::string>& args) {
  CommandLine line = parse_line(args);
  // A status of -1 cannot equal any expected status, so the status checks fail too.
  if (!std::holds_alternative<ParseReport>(line)) {
    ADD_FAILURE() << "the command line parsed";
    return {-1, Stream::out, ""};
  }
  return std::get<ParseReport>(std::move(line));
}

// The defaults (verbosity 0, not quiet, not CI) match a line that names no global flag.
Options with(CliCommand command, std::uint8_t verbosity = 0, bool quiet = false, bool ci = false) {
  return Options{verbosity, quiet, ci, std::move(command)};
}

struct ParseCase {
  std::vector<std::string> args;
  Options expected;
};

class CliParseOptions : public ::testing::TestWithParam<ParseCase> {};

TEST_P(CliParseOptions, ReadsTheRecordsOfTheCommandLine) {
  EXPECT_EQ(parse(GetParam().args), GetParam().expected);
}

// Cases worth noting: -v counts every occurrence at any level, so "-v skills -v new x -q" gives
// verbosity 2 with quiet set. Repeated --features and --targets join and split on commas, keeping
// empty pieces for targets: "a,,b" then "," gives a, "", b, "", "". --env is never split on commas
// and takes values that start with a dash when they are attached with "=" or follow the flag.
// After "--", "-f" is a path, and "deploy init" treats init as the path.
INSTANTIATE_TEST_SUITE_P(
    Cli, CliParseOptions,
    ::testing::Values(
        ParseCase{{}, Options{}}, ParseCase{{"-vvv", "deploy"}, with(DeployOptions{}, 3)},
        ParseCase{{"deploy", "-q", "--ci"}, with(DeployOptions{}, 0, true, true)},
        ParseCase{{"skills", "new", "x", "-v"},
                  with(SkillsSubcommand{AddSkillOptions{.name = "x"}}, 1)},
        ParseCase{{"-v", "skills", "-v", "new", "x", "-q"},
                  with(SkillsSubcommand{AddSkillOptions{.name = "x"}}, 2, true)},
        ParseCase{{"init", "--features", "command,skill", "--features", "mcp"},
                  with(InitOptions{.features = std::vector{FeatureKind::command, FeatureKind::skill,
                                                           FeatureKind::mcp}})},
        ParseCase{{"init", "--features=agent-ignore"},
                  with(InitOptions{.features = std::vector{FeatureKind::agent_ignore}})},
        ParseCase{{"init"}, with(InitOptions{})},
        ParseCase{{"init", "--targets", "a,b", "--targets", "c"},
                  with(InitOptions{.targets = std::vector<std::string>{"a", "b", "c"}})},
        ParseCase{{"init", "--targets", "a,,b", "--targets", ","},
                  with(InitOptions{.targets = std::vector<std::string>{"a", "", "b", "", ""}})},
        ParseCase{{"--ci", "init", "ws", "-f", "--template", "starter"},
                  with(InitOptions{.dir = "ws", .force = true, .template_ = InitTemplate::starter},
                       0, false, true)},
        ParseCase{{"gen-completions", "-s", "zsh"}, with(GenCompletions{CompletionShell::zsh, {}})},
        ParseCase{{"gen-completions", "--shell", "powershell", "--to", "out"},
                  with(GenCompletions{CompletionShell::powershell, "out"})},
        ParseCase{{"deploy", "--env", "one.env", "--env", "two.env"},
                  with(DeployOptions{.env = {"one.env", "two.env"}})},
        ParseCase{{"deploy", "--env", "a,b.env"}, with(DeployOptions{.env = {"a,b.env"}})},
        ParseCase{{"deploy", "--env=--x", "--env", "-"}, with(DeployOptions{.env = {"--x", "-"}})},
        ParseCase{{"deploy", "--", "-f"}, with(DeployOptions{.dir = "-f"})},
        ParseCase{{"deploy", "--gitignore"}, with(DeployOptions{.gitignore = true})},
        ParseCase{{"deploy", "--no-gitignore"}, with(DeployOptions{.no_gitignore = true})},
        ParseCase{
            {"deploy", "ws", "-f", "--no-cache", "--offline", "--dry-run"},
            with(DeployOptions{
                .dir = "ws", .force = true, .no_cache = true, .offline = true, .dry_run = true})},
        ParseCase{{"deploy", "init"}, with(DeployOptions{.dir = "init"})},
        ParseCase{{"deploy", "/work/ws"}, with(DeployOptions{.dir = "/work/ws"})},
        ParseCase{{"skills", "new", "n", "--cwd", "w", "-d", "D", "-l", "MIT", "--compatibility",
                   "C", "-f", "--deploy"},
                  with(SkillsSubcommand{
                      AddSkillOptions{{"w"}, "n", "D", "MIT", "C", true, true, false}})},
        ParseCase{{"skills", "rm", "n", "--no-deploy", "-f"},
                  with(SkillsSubcommand{RmSkillOptions{{}, "n", true, false, true}})},
        ParseCase{
            {"skills", "ls", "--cwd", "w", "--content", "--json", "--skill", "s", "--command", "c"},
            with(SkillsSubcommand{SubLsOptions{{"w"}, true, true, "c", "s"}})},
        ParseCase{{"skills", "new", "x", "--description=-x", "-l-y", "-f"},
                  with(SkillsSubcommand{AddSkillOptions{
                      .name = "x", .description = "-x", .license = "-y", .force = true}})},
        // An empty attached value is a value, never the next word; "=" after a short name
        // attaches the value as it does after a long one.
        ParseCase{{"init", "--force", "--targets=", "--features", "mcp"},
                  with(InitOptions{.features = std::vector{FeatureKind::mcp},
                                   .force = true,
                                   .targets = std::vector<std::string>{""}})},
        ParseCase{{"skills", "new", "--description=", "y"},
                  with(SkillsSubcommand{AddSkillOptions{.name = "y", .description = ""}})},
        ParseCase{{"skills", "new", "x", "-d=abc", "-l=", "--compatibility", ""},
                  with(SkillsSubcommand{AddSkillOptions{
                      .name = "x", .description = "abc", .license = "", .compatibility = ""}})},
        ParseCase{{"skills", "new", "x", "-fd=-x"},
                  with(SkillsSubcommand{
                      AddSkillOptions{.name = "x", .description = "-x", .force = true}})},
        ParseCase{{"skills", "new", "x", "-d==x"},
                  with(SkillsSubcommand{AddSkillOptions{.name = "x", .description = "=x"}})},
        ParseCase{
            {"commands", "new", "x", "-t=", "-c="},
            with(CommandsSubcommand{AddCommandOptions{.name = "x", .category = "", .tags = ""}})},
        ParseCase{{"skills", "ls", "--skill=", "--json"},
                  with(SkillsSubcommand{SubLsOptions{.json = true, .skill = ""}})},
        ParseCase{{"skills", "new", "x", "-fd", "z"},
                  with(SkillsSubcommand{
                      AddSkillOptions{.name = "x", .description = "z", .force = true}})},
        ParseCase{{"commands", "new", "demo", "-t", "a, b", "-c", "cat"},
                  with(CommandsSubcommand{
                      AddCommandOptions{.name = "demo", .category = "cat", .tags = "a, b"}})},
        ParseCase{{"commands", "rm", "ls", "--deploy"},
                  with(CommandsSubcommand{RmCommandOptions{{}, "ls", false, true, false}})},
        ParseCase{{"commands", "ls"}, with(CommandsSubcommand{SubLsOptions{}})},
        ParseCase{{"-q", "providers", "--json"}, with(ProvidersLsOptions{true}, 0, true)},
        ParseCase{{"undeploy", "p", "-f", "--dry-run"}, with(UndeployOptions{"p", true, true})},
        ParseCase{{"config"}, with(ConfigOptions{})},
        ParseCase{{"config", "local", "--json"},
                  with(ConfigOptions{.target = ConfigTarget::local, .json = true})},
        ParseCase{{"config", "global", "--edit", "--cwd", "w"},
                  with(ConfigOptions{{"w"}, ConfigTarget::global, false, true})}));

// One failing command line and the pattern its report must match.
struct ErrorCase {
  std::vector<std::string> args;
  std::string report;  // a regular expression the report on standard error matches
};

class CliParseErrors : public ::testing::TestWithParam<ErrorCase> {};

// Every parse error must end with status 2 and write to standard error, whatever the message.
TEST_P(CliParseErrors, EndWithStatusTwo) {
  const ParseReport run = report(GetParam().args);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.stream, Stream::err);
  // std::regex's POSIX grammar on every system: GoogleTest's own expressions on Windows have
  // no "." that matches a line break.
  EXPECT_TRUE(std::regex_search(run.text, std::regex(GetParam().report, std::regex::extended)))
      << run.text;
}

// The rules shown: an empty comma piece in --features is rejected, though --targets keeps empty
// pieces. A flag with no value refuses "=" even when nothing follows it, including inside bundles
// like -fq=. A single flag given twice, or bundled as -ff, is rejected. An empty attached value
// for a path, shell, template or feature option is refused rather than taking the next word.
// Invalid UTF-8 in an argument is reported. Near misses get a "tip:" naming the similar value,
// subcommand or argument.
INSTANTIATE_TEST_SUITE_P(
    Cli, CliParseErrors,
    ::testing::Values(
        ErrorCase{{"init", "--features", "Command"},
                  "invalid value 'Command' for '--features <FEATURES>'.*possible values: command, "
                  "instruction, mcp, skill, agent-ignore"},
        ErrorCase{{"init", "--features", "command,bogus"}, "invalid value 'bogus'"},
        ErrorCase{{"init", "--template"}, "a value is required for '--template <TEMPLATE>'"},
        ErrorCase{{"skills", "new", "x", "-d", "--force"},
                  "a value is required for '--description <DESCRIPTION>' but none was supplied"},
        ErrorCase{{"skills", "new", "x", "-fd", "-v"}, "a value is required for '--description"},
        ErrorCase{{"deploy", "--env", "--force"}, "a value is required for '--env <ENV>'"},
        ErrorCase{{"config", "--cwd", "--json"}, "a value is required for '--cwd <PATH>'"},
        ErrorCase{{"init", "--features", "--force"}, "a value is required for '--features"},
        ErrorCase{{"init", "--features", "command,,skill"},
                  "invalid value '' for '--features <FEATURES>'.*possible values: command"},
        ErrorCase{{"init", "--features", "skill,"}, "invalid value '' for '--features"},
        ErrorCase{{"--", "deploy", "--force"},
                  "unexpected argument 'deploy' found.*Usage: fennowick \\[OPTIONS]"},
        ErrorCase{{"skills", "--", "new", "x"}, "unexpected argument 'new' found"},
        ErrorCase{{"deploy", "--", "a", "b"}, "unexpected argument 'b' found"},
        ErrorCase{{"init", "--template", "starter", "--template", "blank"},
                  "'--template <TEMPLATE>' cannot be used multiple times"},
        ErrorCase{{"deploy", "--gitignore", "--no-gitignore"},
                  "'--gitignore' cannot be used with '--no-gitignore'"},
        ErrorCase{{"deploy", "--no-gitignore", "--gitignore"}, "cannot be used with"},
        ErrorCase{{"skills", "new", "demo", "--deploy", "--no-deploy"},
                  "'--deploy' cannot be used with '--no-deploy'"},
        ErrorCase{{"commands", "rm", "demo", "--no-deploy", "--deploy"}, "cannot be used with"},
        ErrorCase{{"skills", "new"}, "required arguments were not provided.*<NAME>"},
        ErrorCase{{"commands", "rm"}, "<NAME>"},
        ErrorCase{{"config", "--json", "--edit"}, "'--json' cannot be used with '--edit'"},
        ErrorCase{{"config", "Local"}, "invalid value 'Local'.*app, global, local"},
        ErrorCase{{"config", "glob"},
                  "invalid value 'glob'.*\n\n  tip: a similar value exists: 'global'\n"},
        ErrorCase{{"init", "--features", "mcp,skil"}, "tip: a similar value exists: 'skill'"},
        ErrorCase{{"gen-completions", "-s", "bsh"}, "tip: a similar value exists: 'bash'"},
        ErrorCase{{"gen-completions"}, "required arguments were not provided.*--shell <SHELL>"},
        ErrorCase{{"gen-completions", "-s", "tcsh"}, "invalid value 'tcsh'"},
        ErrorCase{{"deploy", "--version"}, "unexpected argument '--version' found"},
        ErrorCase{{"deploy", "-V"}, "unexpected argument '-V' found"},
        ErrorCase{{"skills", "ls", "-qV"}, "unexpected argument '-V' found"},
        ErrorCase{{"--ci=true"}, "unexpected value for '--ci': it takes no value"},
        ErrorCase{{"--ci=false"}, "unexpected value for '--ci': it takes no value"},
        ErrorCase{{"--quiet=true", "deploy"}, "unexpected value for '--quiet': it takes no value"},
        ErrorCase{{"config", "--json="}, "unexpected value for '--json': it takes no value"},
        ErrorCase{{"undeploy", "--dry-run=true"},
                  "unexpected value for '--dry-run': it takes no value"},
        ErrorCase{{"deploy", "--ci=true"}, "unexpected value for '--ci': it takes no value"},
        ErrorCase{{"--version="}, "unexpected value for '--version': it takes no value"},
        ErrorCase{{"-q=true"}, "unexpected value for '-q': it takes no value"},
        ErrorCase{{"deploy", "-fq="}, "unexpected value for '-q': it takes no value"},
        ErrorCase{{"deploy", "-f=1"}, "unexpected value for '-f': it takes no value"},
        // An empty value where a path or a listed value belongs; the next word stays a word.
        ErrorCase{{"deploy", "--env=", "--offline"},
                  "a value is required for '--env <ENV>' but none was supplied"},
        ErrorCase{{"deploy", "--env", ""}, "a value is required for '--env <ENV>'"},
        ErrorCase{{"config", "--cwd=", "global"}, "a value is required for '--cwd <PATH>'"},
        ErrorCase{{"gen-completions", "--to=", "-s", "bash"},
                  "a value is required for '--to <TO>'"},
        ErrorCase{{"gen-completions", "-s=", "bash"}, "a value is required for '--shell <SHELL>'"},
        ErrorCase{{"init", "--template=", "blank"},
                  "a value is required for '--template <TEMPLATE>'"},
        ErrorCase{{"init", "--features=", "mcp"}, "a value is required for '--features"},
        ErrorCase{{"init", "--targets",
                   "a\xff"
                   "b"},
                  "invalid UTF-8 was detected in one or more arguments"},
        ErrorCase{{"deploy", "-f", "-f"}, "'--force' cannot be used multiple times"},
        ErrorCase{{"deploy", "-ff"}, "'--force' cannot be used multiple times"},
        ErrorCase{{"-q", "deploy", "-q"}, "'--quiet' cannot be used multiple times"},
        ErrorCase{{"--ci", "--ci"}, "'--ci' cannot be used multiple times"},
        ErrorCase{{"deploy", "--force=yes"}, "'--force': it takes no value"},
        ErrorCase{{"deploy", "a", "b"}, "unexpected argument 'b' found"},
        ErrorCase{{"skills", "new", "a", "b"}, "unexpected argument 'b' found"},
        ErrorCase{{"--bogus"}, "unexpected argument '--bogus' found"},
        ErrorCase{{"deplyo"},
                  "unrecognized subcommand 'deplyo'.*tip: a similar subcommand exists: 'deploy'"},
        ErrorCase{{"skills", "nwe"}, "unrecognized subcommand 'nwe'.*exists: 'new'"},
        ErrorCase{{"commands", "lss"}, "unrecognized subcommand 'lss'.*exists: 'ls'"},
        ErrorCase{{"deploy", "--forse"},
                  "unexpected argument '--forse' found.*tip: a similar argument exists: '--force'"},
        ErrorCase{{"skills", "-v"}, "'fennowick skills' requires a subcommand"},
        ErrorCase{{"help", "nope"}, "unrecognized subcommand 'nope'"}));

// Besides the message, the report carries the top command's usage line, separated by line breaks.
TEST(CliParseErrors, ErrorReportsHaveUsageAndGoToStandardErrorOnly) {
  const ParseReport run = report({"deplyo"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.stream, Stream::err);
  EXPECT_THAT(run.text, HasSubstr("\nUsage: fennowick [OPTIONS] [COMMAND]\n"));
}

// After "--", or where a subcommand is not expected, a correctly spelled word is still rejected.
// Its tip, if any, must then name a different word, never the one the user typed.
TEST(CliParseErrors, SuggestionsNeverRepeatTheRejectedWord) {
  struct Rejected {
    std::vector<std::string> args;
    std::string word;
  };
  // For example, "new" after "skills --" is a stray positional, so the report may quote 'new' but
  // must not claim "exists: 'new'".
  for (const Rejected& rejected :
       {Rejected{{"skills", "--", "new", "x"}, "new"},
        Rejected{{"help", "skills", "skills"}, "skills"}, Rejected{{"--", "deploy"}, "deploy"}}) {
    const ParseReport run = report(rejected.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_THAT(run.text, HasSubstr("'" + rejected.word + "'"));
    EXPECT_THAT(run.text, ::testing::Not(HasSubstr("exists: '" + rejected.word + "'"))) << run.text;
  }
}

// A word far from every subcommand name gets the error with no "tip:" line at all.
TEST(CliParseErrors, SuggestionsOnlyForSimilarNames) {
  const ParseReport run = report({"zzzzqqq"});
  EXPECT_EQ(run.status, 2);
  EXPECT_THAT(run.text, HasSubstr("unrecognized subcommand 'zzzzqqq'"));
  EXPECT_THAT(run.text, ::testing::Not(HasSubstr("tip:")));
}

TEST(CliParseErrors, SkillsAloneShowsItsHelpOnStandardError) {
  // A command that needs a subcommand, given none, prints its own usage and command list as an
  // error: status 2 on standard error, not a help page on standard output.
  for (const char* command : {"skills", "commands"}) {
    const ParseReport run = report({"-v", command});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.stream, Stream::err);
    EXPECT_THAT(run.text, HasSubstr(std::string("Usage: fennowick ") + command +
                                    " [OPTIONS] <COMMAND>\n\nCommands:\n  new "));
  }
}

struct HelpCase {
  std::vector<std::string> args;
  std::vector<std::string> shown;  // texts the page on standard output holds
};

class CliHelp : public ::testing::TestWithParam<HelpCase> {};

// A help or version request travels as a ParseReport too, told apart from errors only by status 0
// and standard output.
TEST_P(CliHelp, PrintsToStandardOutputWithStatusZero) {
  const ParseReport run = report(GetParam().args);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.stream, Stream::out);
  for (const std::string& text : GetParam().shown)
    EXPECT_THAT(run.text, HasSubstr(text));
}

// "help skills new" and "skills help rm" must reach the same pages as -h on those commands, and
// plain "help" shows the top page.
INSTANTIATE_TEST_SUITE_P(
    Cli, CliHelp,
    ::testing::Values(
        HelpCase{{"--version"}, {"0.1.3\n"}}, HelpCase{{"-V"}, {"0.1.3\n"}},
        HelpCase{
            {"--help"},
            {"An agent configuration manager and templater", "Usage: fennowick [OPTIONS] [COMMAND]",
             "  undeploy          Remove all files deployed by the last `fennowick deploy` run\n",
             "  -V, --version     Print version\n"}},
        HelpCase{{"deploy", "-h"},
                 {"Usage: fennowick deploy [OPTIONS] [PATH]\n", "  [PATH]  ",
                  "      --env <ENV>     Custom `.env` file(s) to load",
                  "      --ci            Force non-interactive CI mode",
                  "  -v, --verbose...    Verbosity level"}},
        HelpCase{{"init", "--help"},
                 {"      --features <FEATURES>  Features to scaffold\n"
                  "                             Possible values:\n"
                  "                             - command:      Enable custom slash commands\n",
                  "- agent-ignore: Enable Agent Ignore Files\n",
                  "- starter:  Variables, env & rendering\n"}},
        HelpCase{
            {"gen-completions", "-h"},
            {"Usage: fennowick gen-completions [OPTIONS] --shell <SHELL>\n",
             "[possible\n                       values: bash, elvish, fish, powershell, zsh]"}},
        HelpCase{{"config", "-h"},
                 {"Config target [default: app]\n", "- app:    runtime config (default)\n",
                  "- local:  local.config.toml\n"}},
        HelpCase{{"skills", "new", "-h"},
                 {"Usage: fennowick skills new [OPTIONS] <NAME>\n", "  <NAME>  ",
                  "  -l, --license <LICENSE>"}},
        HelpCase{{"help", "skills", "new"}, {"Usage: fennowick skills new [OPTIONS] <NAME>\n"}},
        HelpCase{{"skills", "help", "rm"}, {"Usage: fennowick skills rm [OPTIONS] <NAME>\n"}},
        HelpCase{{"help"}, {"Usage: fennowick [OPTIONS] [COMMAND]\n"}}));

// The top page offers --version, while a subcommand's page does not, matching the rejection of
// "deploy --version" among the errors.
TEST(CliHelp, VersionExistsOnlyOnTheTopCommand) {
  EXPECT_THAT(report({"-h"}).text, HasSubstr("--version"));
  EXPECT_THAT(report({"deploy", "-h"}).text, ::testing::Not(HasSubstr("--version")));
}

// `help_text` and the --help report must produce identical text.
TEST(CliHelp, HelpTextIsTheTopCommandsPage) {
  EXPECT_EQ(help_text(), report({"--help"}).text);
}

// Each name is searched with a leading line break, two blanks and a trailing blank so only listing
// rows match. Searching from the previous hit makes any out-of-order name fail `ASSERT_NE`.
TEST(CliHelp, CommandsAreListedInTreeOrder) {
  const std::string help = help_text();
  std::size_t at = 0;
  for (const char* command : {"init", "gen-completions", "deploy", "skills", "commands",
                              "providers", "undeploy", "config", "help"}) {
    const std::size_t found = help.find(std::string("\n  ") + command + " ", at);
    ASSERT_NE(found, std::string::npos) << command;
    at = found;
  }
}

// The words of `text` in order, its white space dropped.
std::vector<std::string> words_of(const std::string& text) {
  // `istream_iterator` splits on any run of white space, so "  a\n b " gives {"a", "b"}.
  std::istringstream in(text);
  return {std::istream_iterator<std::string>(in), std::istream_iterator<std::string>()};
}

// Collects the tree depth first, each parent before its children. The predicate that is always
// true asks for every subcommand.
void every_command(const CLI::App& app, std::vector<const CLI::App*>& out) {
  out.push_back(&app);
  for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; }))
    every_command(*sub, out);
}

TEST(CliHelp, PagesAreWrappedBetweenWordsAtTheWidth) {
  const auto top = build_cli_command();
  std::vector<const CLI::App*> apps;
  every_command(*top, apps);
  for (const CLI::App* app : apps) {
    const CommandNode node = describe(*app, Depth::this_level);
    const std::string path = command_path_text(*app);
    // A width of 100000 is wide enough that no line breaks, so these words are the reference order
    // for the narrower pages.
    const std::vector<std::string> words = words_of(help_layout(node, path, 100000));
    // 126 sits above the 80 columns a pipe gets, while 40 and 60 force many breaks.
    for (std::size_t width : {40, 60, 80, 126}) {
      const std::string page = help_layout(node, path, width);
      // Only blanks and line breaks move: every word stays whole and in its place.
      EXPECT_EQ(words_of(page), words) << path << " at " << width;
      std::istringstream lines(page);
      for (std::string line; std::getline(lines, line);) {
        const bool one_word = words_of(line).size() == 1;
        // Widths count characters, not bytes. A line may overflow only when it holds a single word
        // too long to split.
        EXPECT_TRUE(utils::text::char_count(line) <= width || one_word)
            << path << " at " << width << ": " << line;
      }
    }
  }
  // A pipe gets the page at 80 columns.
  std::istringstream lines(report({"deploy", "--help"}).text);
  // This is the page a pipe receives, with no terminal width to read.
  std::size_t longest = 0;
  for (std::string line; std::getline(lines, line);)
    longest = std::max(longest, utils::text::char_count(line));
  EXPECT_LE(longest, 80u);
  // A longest line above 70 columns shows the page is filled close to 80 rather than wrapped at
  // some narrower width.
  EXPECT_GT(longest, 70u);
}

}  // namespace
}  // namespace fennowick::cli
