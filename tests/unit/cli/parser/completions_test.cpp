#include "cli/completions.hpp"

#include <string>
#include <vector>

#include <CLI/App.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cli/parser/command.hpp"
#include "cli/parser/describe.hpp"
#include "cli/runner.hpp"

namespace fennowick::cli::completions {
namespace {

using ::testing::HasSubstr;

constexpr std::array<CompletionShell, 5> SHELLS = {
    CompletionShell::bash, CompletionShell::elvish, CompletionShell::fish,
    CompletionShell::powershell, CompletionShell::zsh};

std::string script(CompletionShell shell, const std::string& bin = "fennowick") {
  CommandNode tree = command_tree();
  runner::set_bin_name(tree, bin);
  return completion_script(shell, tree);
}

// Every command, option and value of the tree, as `shell` writes it.
void collect_words(CompletionShell shell, const CommandNode& command,
                   std::vector<std::string>& words) {
  const bool fish = shell == CompletionShell::fish;
  words.push_back(command.name);
  for (const ArgNode& arg : command.args) {
    if (!arg.short_name.empty()) words.push_back((fish ? "-s " : "-") + arg.short_name);
    if (!arg.long_name.empty()) words.push_back((fish ? "-l " : "--") + arg.long_name);
    for (const PossibleValue& value : arg.values)
      words.push_back(value.name);
  }
  for (const CommandNode& sub : command.subcommands)
    collect_words(shell, sub, words);
}

TEST(CompletionScript, FileNamesPerShell) {
  EXPECT_EQ(completion_file_name(CompletionShell::bash), "fennowick.bash");
  EXPECT_EQ(completion_file_name(CompletionShell::elvish), "fennowick.elv");
  EXPECT_EQ(completion_file_name(CompletionShell::fish), "fennowick.fish");
  EXPECT_EQ(completion_file_name(CompletionShell::powershell), "_fennowick.ps1");
  EXPECT_EQ(completion_file_name(CompletionShell::zsh), "_fennowick");
}

TEST(CompletionScript, EveryScriptNamesEveryCommandOptionAndValue) {
  const CommandNode tree = command_tree();
  for (CompletionShell shell : SHELLS) {
    std::vector<std::string> words;
    collect_words(shell, tree, words);
    ASSERT_GT(words.size(), 60u);
    const std::string text = script(shell);
    for (const std::string& word : words) {
      EXPECT_THAT(text, HasSubstr(word)) << completion_file_name(shell);
    }
  }
}

TEST(CompletionScript, CompletesTheCommandNameOfTheTree) {
  struct Registration {
    CompletionShell shell;
    std::string line;
  };
  const std::vector<Registration> registrations = {
      {CompletionShell::bash, "complete -F _NAME NAME\n"},
      {CompletionShell::elvish, "set edit:completion:arg-completer['NAME'] = "},
      {CompletionShell::fish,
       "complete -c NAME -n 'test (__NAME_command) = \"NAME\"' -f -a 'deploy'"},
      {CompletionShell::powershell, "Register-ArgumentCompleter -Native -CommandName 'NAME' "},
      {CompletionShell::zsh, "#compdef NAME\n"},
  };
  for (const std::string name : {"fennowick", "other"}) {
    for (const Registration& registration : registrations) {
      std::string line = registration.line;
      for (std::size_t at; (at = line.find("NAME")) != std::string::npos;)
        line.replace(at, 4, name);
      EXPECT_THAT(script(registration.shell, name), HasSubstr(line));
    }
  }
}

TEST(CompletionScript, ZshCompletesCommaListsDirectoriesAndHelpTargets) {
  const std::string text = script(CompletionShell::zsh);
  for (const char* spec :
       {":TO:_files -/' \\\n",
        "--cwd=[Workspace root directory containing `.fennowick/`]:PATH:_files -/'",
        "'::PATH -- Workspace root directory containing `.fennowick/`:_files -/'",
        ":ENV:_files' \\\n",
        ":FEATURES:_values -s , '\\''FEATURES'\\'' '\\''command[Enable custom slash commands]'\\''",
        "\":: :_fennowick__help_commands\" \\\n",
        "\":: :_fennowick__help__skills_commands\" \\\n"}) {
    EXPECT_THAT(text, HasSubstr(spec)) << spec;
  }
}

TEST(CompletionScript, TreeIsNamedFennowickWhateverTheExecutable) {
  std::unique_ptr<CLI::App> app = build_cli_command();
  const char* argv[] = {"/opt/bin/renamed-binary", "deploy"};
  app->parse(2, argv);
  const std::string text =
      completion_script(CompletionShell::bash, describe(*app, Depth::whole_tree));
  EXPECT_THAT(text, HasSubstr("complete -F _fennowick fennowick\n"));
  EXPECT_THAT(text, ::testing::Not(HasSubstr("renamed")));
}

// Brackets outside PowerShell string literals ('..' with '' escapes, "..").
bool balanced_powershell(const std::string& text) {
  std::vector<char> open;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\'' || c == '"') {
      for (++i; i < text.size(); ++i) {
        if (text[i] != c) continue;
        if (c == '\'' && i + 1 < text.size() && text[i + 1] == '\'') {
          ++i;
          continue;
        }
        break;
      }
      if (i == text.size()) return false;
    } else if (c == '{' || c == '(' || c == '[') {
      open.push_back(c);
    } else if (c == '}' || c == ')' || c == ']') {
      const char expected = c == '}' ? '{' : (c == ')' ? '(' : '[');
      if (open.empty() || open.back() != expected) return false;
      open.pop_back();
    }
  }
  return open.empty();
}

TEST(CompletionScript, PowershellScriptStructure) {
  const std::string text = script(CompletionShell::powershell);
  EXPECT_TRUE(balanced_powershell(text));
  EXPECT_FALSE(balanced_powershell("{ 'a}' "));  // the checker itself sees a missing brace
  EXPECT_THAT(text, HasSubstr("param($wordToComplete, $commandAst, $cursorPosition)"));
  // One switch branch per command path, one per option with a value list.
  for (const char* branch : {"'fennowick' {", "'fennowick;skills;new' {",
                             "'fennowick;commands;ls' {", "'fennowick;gen-completions;--shell' {",
                             "'fennowick;config' {", "'fennowick;init;--features' {"}) {
    EXPECT_THAT(text, HasSubstr(std::string("            ") + branch)) << branch;
  }
  EXPECT_THAT(text, HasSubstr("[CompletionResult]::new('zsh', 'zsh', "
                              "[CompletionResultType]::ParameterValue, 'zsh')"));
  EXPECT_THAT(text, HasSubstr("[CompletionResult]::new('global', 'global', "
                              "[CompletionResultType]::ParameterValue, 'config.toml')"));
  // PowerShell rejects an empty tooltip.
  EXPECT_THAT(text, ::testing::Not(HasSubstr(", '')")));
}

}  // namespace
}  // namespace fennowick::cli::completions
