/*
 * Tests the shell completion scripts built from the program's command tree. Helpers build a script
 * for one shell from `command_tree()` under a chosen executable name, and collect every command,
 * option and value word of the tree in that shell's spelling. Those words are then looked for as
 * whole words in the script text. Other tests check the file name for each shell and the
 * registration line for each shell and name. They also check the zsh value specs and that argv[0]
 * never renames the tree. For PowerShell they check the switch branches and brackets that balance
 * outside string literals.
 */
#include "cli/completions.hpp"

#include <cctype>
#include <map>
#include <string>
#include <string_view>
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

// The `--shell` value of a shell, as the program offers it.
std::string shell_name(CompletionShell shell) {
  return completion_shell_possible_value(shell).name;
}

// Whether `text` holds `word` on its own, not as a part of a longer word: "-v" is not found
// inside "--verbose", nor "deploy" inside "undeploy".
bool has_word(std::string_view text, std::string_view word) {
  // A byte counts as part of a word when it is alphanumeric, '-' or '_'; the cast to unsigned char
  // keeps isalnum defined for bytes above 127.
  const auto in_word = [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '_';
  };
  // Every occurrence is tried, resuming one byte after the last start: "-v" in "--verbose -v" is
  // first found at 1, rejected because '-' precedes it, then found at 10, where a space precedes
  // it and the text ends after it.
  for (std::size_t at = text.find(word); at != std::string_view::npos;
       at = text.find(word, at + 1)) {
    const std::size_t end = at + word.size();
    if ((at == 0 || !in_word(text[at - 1])) && (end == text.size() || !in_word(text[end])))
      return true;
  }
  return false;
}

// Renames the tree's root to `bin` before generating, so the same tree can be checked under any
// executable name.
std::string script(CompletionShell shell, const std::string& bin = "fennowick") {
  CommandNode tree = command_tree();
  runner::set_bin_name(tree, bin);
  return completion_script(shell, tree);
}

// Every command, option and value of the tree, as `shell` writes it.
void collect_words(CompletionShell shell, const CommandNode& command,
                   std::vector<std::string>& words) {
  // fish passes options to `complete` as "-s v" and "-l verbose", while the other shells write
  // "-v" and "--verbose", so the expected word follows the shell.
  const bool fish = shell == CompletionShell::fish;
  // The root's name and, through the recursion below, the name of every subcommand depth first.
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
  const std::map<std::string, std::string> expected = {{"bash", "fennowick.bash"},
                                                       {"elvish", "fennowick.elv"},
                                                       {"fish", "fennowick.fish"},
                                                       {"powershell", "_fennowick.ps1"},
                                                       {"zsh", "_fennowick"}};
  // A shell added to the program but not to this map, or the reverse, changes one of the sizes.
  EXPECT_EQ(COMPLETION_SHELLS.size(), expected.size());
  for (CompletionShell shell : COMPLETION_SHELLS) {
    // ASSERT ends the test here, before `expected.at` would throw for an unknown name.
    ASSERT_TRUE(expected.contains(shell_name(shell))) << shell_name(shell);
    EXPECT_EQ(completion_file_name(shell), expected.at(shell_name(shell)));
  }
}

TEST(CompletionScript, WordsAreFoundOnlyOnTheirOwn) {
  // "-v" stands alone before a space; inside "--verbose" a '-' precedes it, and 'n' precedes
  // "deploy" in "undeploy", so both are rejected. fish words that hold a space, like "-s v", match
  // too.
  EXPECT_TRUE(has_word("opts=\"-v --verbose\"", "-v"));
  EXPECT_FALSE(has_word("opts=\"--verbose\"", "-v"));
  EXPECT_FALSE(has_word("'undeploy:Remove'", "deploy"));
  EXPECT_TRUE(has_word("-s v -l verbose", "-s v"));
}

TEST(CompletionScript, EveryScriptNamesEveryCommandOptionAndValue) {
  const CommandNode tree = command_tree();
  for (CompletionShell shell : COMPLETION_SHELLS) {
    std::vector<std::string> words;
    collect_words(shell, tree, words);
    // A lower bound on the word count, so that an empty or shallow walk cannot let the loop below
    // pass with little to check.
    ASSERT_GT(words.size(), 60u);
    const std::string text = script(shell);
    for (const std::string& word : words) {
      // The whole-word match keeps a word such as "deploy" from passing only because "undeploy" is
      // in the script.
      EXPECT_TRUE(has_word(text, word)) << word << " in " << completion_file_name(shell);
    }
  }
}

TEST(CompletionScript, CompletesTheCommandNameOfTheTree) {
  struct Registration {
    CompletionShell shell;
    std::string line;
  };
  // NAME is replaced by each executable name below, so each line must follow the tree's name
  // rather than a fixed one; the fish line also requires a `__NAME_command` helper.
  const std::vector<Registration> registrations = {
      {CompletionShell::bash, "complete -F _NAME NAME\n"},
      {CompletionShell::elvish, "set edit:completion:arg-completer['NAME'] = "},
      {CompletionShell::fish,
       "complete -c NAME -n 'test (__NAME_command) = \"NAME\"' -f -a 'deploy'"},
      {CompletionShell::powershell, "Register-ArgumentCompleter -Native -CommandName 'NAME' "},
      {CompletionShell::zsh, "#compdef NAME\n"},
  };
  EXPECT_EQ(registrations.size(), COMPLETION_SHELLS.size());
  // "other" shows that no registration is tied to "fennowick".
  for (const std::string name : {"fennowick", "other"}) {
    for (const Registration& registration : registrations) {
      std::string line = registration.line;
      // Replaces every NAME, three of them in the fish line; searching again from the start is
      // enough because neither name contains "NAME".
      for (std::size_t at; (at = line.find("NAME")) != std::string::npos;)
        line.replace(at, 4, name);
      EXPECT_THAT(script(registration.shell, name), HasSubstr(line));
    }
  }
}

TEST(CompletionScript, ZshCompletesCommaListsDirectoriesAndHelpTargets) {
  // The specs contain the quote escape '\'' used inside zsh single-quoted strings. They include
  // directory-only completion with "_files -/", a comma-separated value list with "_values -s ,",
  // and help-target helpers named after the tree.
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
  // The app parses an argv whose program path is a renamed binary; the described tree must still
  // register "fennowick" and carry no trace of "renamed".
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
  // A stack of open brackets: each closing bracket must match the top, and the text is balanced
  // only if the stack ends empty.
  std::vector<char> open;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Quoted text is skipped. In single quotes a doubled '' is an escaped quote that does not end
    // the literal; a double-quoted literal ends at its next '"'.
    if (c == '\'' || c == '"') {
      // Moves i past the opening quote and stops on the closing one; the outer ++i then steps past
      // it.
      for (++i; i < text.size(); ++i) {
        if (text[i] != c) continue;
        // In 'it''s' the first quote of the pair makes i skip the second, and the scan goes on to
        // the real closing quote.
        if (c == '\'' && i + 1 < text.size() && text[i + 1] == '\'') {
          ++i;
          continue;
        }
        break;
      }
      // Reaching the end means no closing quote was found, which makes the text unbalanced.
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
    // Branches must carry twelve spaces of indent, so their nesting in the script is checked too;
    // a branch key joins command and option names with ';'.
    EXPECT_THAT(text, HasSubstr(std::string("            ") + branch)) << branch;
  }
  // Each value is written as completion text, list text, result type and tooltip; the "global"
  // value of config has "config.toml" as its tooltip.
  EXPECT_THAT(text, HasSubstr("[CompletionResult]::new('zsh', 'zsh', "
                              "[CompletionResultType]::ParameterValue, 'zsh')"));
  EXPECT_THAT(text, HasSubstr("[CompletionResult]::new('global', 'global', "
                              "[CompletionResultType]::ParameterValue, 'config.toml')"));
  // PowerShell rejects an empty tooltip.
  EXPECT_THAT(text, ::testing::Not(HasSubstr(", '')")));
}

}  // namespace
}  // namespace fennowick::cli::completions
