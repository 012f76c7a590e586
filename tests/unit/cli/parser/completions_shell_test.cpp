// Loads each generated script into the real shell and, where the shell can
// be asked non-interactively, completes command lines with it.
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cli/completions.hpp"
#include "cli/parser/command.hpp"
#include "cli/runner.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

namespace fennowick::cli::completions {
namespace {

using fennowick::test::RunResult;
using fennowick::test::TempDir;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

// Sets the binary name to "fennowick" before generating the script, so the script's function names
// and registrations use that name, which the expected outputs below (`_fennowick`, `complete -F
// _fennowick fennowick`, `$_comps[fennowick]`) depend on.
std::string script(CompletionShell shell) {
  CommandNode tree = command_tree();
  runner::set_bin_name(tree, "fennowick");
  return completion_script(shell, tree);
}

// Runs `shell_argv` with HOME and the XDG folders inside `dir`, so no
// shell touches the user's own configuration.
RunResult run_shell(const TempDir& dir, const std::vector<std::string>& shell_argv) {
  fennowick::test::RunOptions options;
  // Running inside `dir` lets path candidates resolve against what each test creates there, such
  // as the `ws` folder and the `ws.txt` file.
  options.cwd = dir.path();
  options.env = {{"HOME", dir.path().string()},
                 {"XDG_CONFIG_HOME", (dir.path() / "config").string()},
                 {"XDG_DATA_HOME", (dir.path() / "data").string()},
                 {"XDG_CACHE_HOME", (dir.path() / "cache").string()}};
  return fennowick::test::run_process(shell_argv, options);
}

// Splits on '\n' with std::getline: a final newline adds no empty last line, empty text gives no
// lines, and an empty line in the middle ("a\n\nb") is kept as "".
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

// The first tab-separated field of each line (fish prints "value\tdescription").
std::vector<std::string> first_fields(const std::string& text) {
  std::vector<std::string> fields;
  for (const std::string& line : lines_of(text))
    fields.push_back(line.substr(0, line.find('\t')));
  return fields;
}

// `lines` cut into groups at each `separator` line.
std::vector<std::vector<std::string>> groups_of(const std::vector<std::string>& lines,
                                                const std::string& separator) {
  // Starts with one group so lines before the first separator have a home; each separator opens a
  // new group, so n separators give n+1 groups, e.g. {"a","==","=="} gives {{"a"},{},{}}.
  std::vector<std::vector<std::string>> groups(1);
  for (const std::string& line : lines) {
    if (line == separator) {
      groups.emplace_back();
    } else {
      groups.back().push_back(line);
    }
  }
  return groups;
}

struct CompletionCase {
  // An empty last word means the cursor follows a space and a new word is being completed.
  std::vector<std::string> words;  // the command line; the last word is being completed
  // The expected candidates in the exact order the shell prints them; empty means the shell must
  // offer nothing.
  std::vector<std::string> offered;
};

// The order bash and elvish print the top-level commands in; the fish cases spell their lists out
// in alphabetical order.
const std::vector<std::string> COMMANDS = {"init",     "gen-completions", "deploy",
                                           "skills",   "commands",        "providers",
                                           "undeploy", "config",          "help"};
const std::vector<std::string> SHELL_NAMES = {"bash", "elvish", "fish", "powershell", "zsh"};
const std::vector<std::string> TARGETS = {"app", "global", "local"};
// Listed alphabetically, the order fish prints them in.
const std::vector<std::string> SKILLS_NEW_LONG_OPTIONS = {
    "--ci",   "--compatibility", "--cwd",       "--deploy", "--description", "--force",
    "--help", "--license",       "--no-deploy", "--quiet",  "--verbose"};

// Each word gets a leading space and single quotes, so an empty word still reaches bash as the
// argument '' and the line can follow the name `offer` directly.
std::string bash_words(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words)
    text += " '" + word + "'";
  return text;
}

// Checks a run that printed each case's candidates, one per line, each
// case's list closed by a line "==".
void expect_offers(const std::vector<CompletionCase>& cases, const RunResult& run,
                   const std::vector<std::string>& candidates) {
  // A failing command makes the outputs meaningless, so the status is asserted first and stops the
  // test, while stray stderr output is only reported.
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  // A case with no candidates still closes its group with "==", so an empty group stays in place
  // and later cases keep their positions.
  const auto offered = groups_of(candidates, "==");
  // Every case ends in a separator, so n cases give n+1 groups, the last holding whatever follows
  // the final "==".
  ASSERT_EQ(offered.size(), cases.size() + 1) << run.out;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_THAT(offered[i], ElementsAreArray(cases[i].offered)) << bash_words(cases[i].words);
  }
}

TEST(CompletionShell, BashScriptLoadsWithBashCompletion) {
  TempDir dir;
  // The script is sourced after bash-completion, and `complete -p` prints how the name is
  // registered, which must be a function completion through `_fennowick`.
  const auto file = dir.write("fennowick.bash", script(CompletionShell::bash));
  RunResult run = run_shell(dir, {"/bin/bash", "--norc", "--noprofile", "-c",
                                  "source /usr/share/bash-completion/bash_completion && source '" +
                                      file.string() + "' && complete -p fennowick"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, "complete -F _fennowick fennowick\n");
}

// Runs every case through one bash process, calling the completion function directly instead of
// through the line editor.
TEST(CompletionShell, BashOffersCommandsActionsOptionsAndValues) {
  const std::vector<CompletionCase> cases = {
      {{"fennowick", ""}, COMMANDS},
      {{"fennowick", "--"}, {"--verbose", "--quiet", "--ci", "--help", "--version"}},
      {{"fennowick", "de"}, {"deploy"}},
      {{"fennowick", "skills", ""}, {"new", "rm", "ls", "help"}},
      {{"fennowick", "-v", "commands", "new", "--c"}, {"--cwd", "--category", "--ci"}},
      {{"fennowick", "deploy", "--no"}, {"--no-cache", "--no-gitignore"}},
      {{"fennowick", "gen-completions", "--shell", ""}, SHELL_NAMES},
      {{"fennowick", "gen-completions", "-s", "f"}, {"fish"}},
      {{"fennowick", "config", ""}, TARGETS},
      {{"fennowick", "config", "--cwd", "ws", "g"}, {"global"}},
      {{"fennowick", "init", "--features", ""},
       {"command", "instruction", "mcp", "skill", "agent-ignore"}},
      {{"fennowick", "init", "--template", "="}, {"blank", "starter", "advanced"}},
      {{"fennowick", "init", "--targets", ""}, {}},
      {{"fennowick", "init", "--features", "command,"},
       {"command,command", "command,instruction", "command,mcp", "command,skill",
        "command,agent-ignore"}},
      {{"fennowick", "init", "--features", "mcp,command,s"}, {"mcp,command,skill"}},
      {{"fennowick", "help", ""}, COMMANDS},
      {{"fennowick", "skills", "help", ""}, {"new", "rm", "ls", "help"}},
      {{"fennowick", "help", "skills", ""}, {"new", "rm", "ls", "help"}},
      {{"fennowick", "help", "skills", "new", ""}, {}},
      {{"fennowick", "skills", "new", "deploy", "--no"}, {"--no-deploy"}},
      {{"fennowick", "config", "--cwd", "skills", ""}, TARGETS},
      {{"fennowick", "deploy", "w"}, {"ws"}},
      {{"fennowick", "undeploy", "--dry-run", "w"}, {"ws"}},
      {{"fennowick", "init", "w"}, {"ws"}},
      {{"fennowick", "config", "--cwd", "w"}, {"ws"}},
      {{"fennowick", "skills", "ls", "--cwd", "w"}, {"ws"}},
      {{"fennowick", "gen-completions", "--to", "w"}, {"ws"}},
      {{"fennowick", "deploy", "--env", "ws."}, {"ws.txt"}},
      // Nothing that the parser would then refuse as given twice or as a conflict.
      {{"fennowick", "deploy", "-f", "--fo"}, {}},
      {{"fennowick", "deploy", "-qf", "--"},
       {"--no-cache", "--gitignore", "--no-gitignore", "--offline", "--dry-run", "--env",
        "--verbose", "--ci", "--help"}},
      {{"fennowick", "deploy", "--gitignore", "--env", "x", "--"},
       {"--force", "--no-cache", "--offline", "--dry-run", "--env", "--verbose", "--quiet", "--ci",
        "--help"}},
      {{"fennowick", "-q", "skills", "new", "x", "--no-deploy", "--"},
       {"--cwd", "--description", "--license", "--compatibility", "--force", "--verbose", "--ci",
        "--help"}},
  };
  TempDir dir;
  // The folder and file give path completion something to match: "w" must find only the folder
  // `ws`, and "ws." the file `ws.txt`.
  dir.mkdir("ws");
  dir.write("ws.txt", "");
  const auto file = dir.write("fennowick.bash", script(CompletionShell::bash));
  std::string program =
      "source /usr/share/bash-completion/bash_completion\nsource '" + file.string() + "'\n";
  // offer() fakes what bash sets before calling a completion function: COMP_WORDS from its
  // arguments, COMP_CWORD as the last index, and the three arguments (command, current word,
  // previous word); the length check matters because printf with no arguments still prints one
  // empty line.
  program +=
      "offer() {\n"
      "    COMP_WORDS=(\"$@\")\n"
      "    COMP_CWORD=$(( ${#COMP_WORDS[@]} - 1 ))\n"
      "    COMPREPLY=()\n"
      "    _fennowick fennowick \"${COMP_WORDS[COMP_CWORD]}\" \"${COMP_WORDS[COMP_CWORD-1]}\"\n"
      "    if (( ${#COMPREPLY[@]} )); then printf '%s\\n' \"${COMPREPLY[@]}\"; fi\n"
      "    echo ==\n"
      "}\n";
  // Each case becomes one `offer` call, so the output holds the groups in case order.
  for (const CompletionCase& c : cases)
    program += "offer" + bash_words(c.words) + "\n";
  RunResult run = run_shell(dir, {"/bin/bash", "--norc", "--noprofile", "-c", program});
  expect_offers(cases, run, lines_of(run.out));
}

TEST(CompletionShell, ZshScriptLoadsWithCompinit) {
  TempDir dir;
  // Written under the name `_fennowick` in a folder put first on fpath, so compinit can autoload
  // it by that name.
  dir.write("functions/_fennowick", script(CompletionShell::zsh));
  const std::string functions = (dir.path() / "functions").string();
  // -f skips startup files, and compinit's -u and -D skip the insecure-directory check and the
  // dump file; the first print shows which function compinit bound to fennowick, and after
  // sourcing, whence -w confirms that the helper functions are defined.
  RunResult run =
      run_shell(dir, {"/bin/zsh", "-f", "-c",
                      "fpath=('" + functions +
                          "' $fpath); autoload -U compinit && compinit -u -D && "
                          "print -r -- $_comps[fennowick] && source '" +
                          functions +
                          "/_fennowick' && "
                          "whence -w _fennowick _fennowick_commands _fennowick__skills_commands"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out,
            "_fennowick\n_fennowick: function\n_fennowick_commands: function\n"
            "_fennowick__skills_commands: function\n");
}

// Zsh completes only inside its line editor: a second zsh runs at a pseudo-terminal (zpty),
// types each line and a key bound to completion, and its `compadd` also writes every candidate
// it is given to a file, each case's list closed by a line "==". The key's widget shows a
// message once the completion is done, and the next keys wait for it: keys already typed make
// zsh skip the completion.
TEST(CompletionShell, ZshOffersWhatTheWordsBeforeTheCursorLeadTo) {
  // Each case depends on words earlier on the line: a subcommand, a value after --cwd, or options
  // already given.
  const std::vector<CompletionCase> cases = {
      {{"fennowick", "skills", ""}, {"new", "rm", "ls", "help"}},
      {{"fennowick", "help", "skills", ""}, {"new", "rm", "ls", "help"}},
      {{"fennowick", "help", "commands", ""}, {"new", "rm", "ls", "help"}},
      {{"fennowick", "skills", "new", "deploy", "--no"}, {"--no-deploy"}},
      {{"fennowick", "config", "--cwd", "skills", "g"}, {"global"}},
      {{"fennowick", "gen-completions", "--shell", "f"}, {"fish"}},
      {{"fennowick", "deploy", "--gitignore", "--no-"}, {"--no-cache"}},
      {{"fennowick", "deploy", "-f", "--no-cache", "--f"}, {}},
  };
  TempDir dir;
  dir.write("functions/_fennowick", script(CompletionShell::zsh));
  const std::string hits = (dir.path() / "hits").string();
  // The hits file is emptied first; the inner zsh gets an empty prompt and no auto-listing, menu
  // or beep, so its output carries only the markers waited for, and the wrapped compadd passes
  // calls using -O, -A or -D straight through, recording only the candidates of the other calls.
  std::string program =
      "zmodload zsh/zpty\n"
      ": > '" +
      hits +
      "'\n"
      "zpty z 'zsh -f -i'\n"
      "zpty -w z \"PROMPT=''; RPROMPT=''; unsetopt AUTO_LIST AUTO_MENU BEEP\"\n"
      "zpty -w z \"fpath=('" +
      (dir.path() / "functions").string() +
      "' \\$fpath); autoload -U compinit; compinit -u -D\"\n"
      "zpty -w z 'compadd () { if [[ ${@[1,(i)(-|--)]} == *-(O|A|D)\\ * ]]; then builtin compadd "
      "\"$@\"; return $?; fi; typeset -a __hits; builtin compadd -A __hits \"$@\"; local ret=$?; "
      "(( $#__hits )) && print -lr -- $__hits >> " +
      hits +
      "; return ret; }'\n"
      "zpty -w z 'tabbed () { zle complete-word; zle -M __tab\"\"bed__; }; zle -N tabbed; "
      "bindkey \"^T\" tabbed'\n"
      // The quotes keep the typed line from matching what waits for its output.
      "zpty -w z 'print __rea\"\"dy__'\n"
      "zpty -r -m z out '*__ready__*'\n"
      "offer() {\n"
      "    zpty -w -n z \"$1\"$'\\C-t'\n"
      "    zpty -r -m z out '*__tabbed__*'\n"
      "    zpty -w z $'\\C-uprint -r -- \\'==\\' >> " +
      hits +
      "; print __do\"\"ne__'\n"
      "    zpty -r -m z out '*__done__*'\n"
      "}\n";
  // Words are joined with single spaces, so {"fennowick","skills",""} becomes "fennowick skills "
  // and the cursor sits on a new word.
  for (const CompletionCase& c : cases) {
    std::string line;
    for (const std::string& word : c.words)
      line += (line.empty() ? "" : " ") + word;
    program += "offer '" + line + "'\n";
  }
  // Deleting the pty session ends the inner zsh, and printing the hits file makes the collected
  // candidates the run's output.
  program += "zpty -d z\ncat '" + hits + "'\n";
  RunResult run = run_shell(dir, {"/bin/zsh", "-f", "-c", program});
  expect_offers(cases, run, lines_of(run.out));
}

// `complete -C` asks fish for the candidates of a command line without an editor; folders come
// back with a trailing slash, e.g. "ws/".
TEST(CompletionShell, FishOffersCommandsActionsOptionsAndValues) {
  const std::vector<CompletionCase> cases = {
      {{"fennowick", ""},
       {"commands", "config", "deploy", "gen-completions", "help", "init", "providers", "skills",
        "undeploy"}},
      {{"fennowick", "commands", ""}, {"help", "ls", "new", "rm"}},
      {{"fennowick", "init", "--template", ""}, {"advanced", "blank", "starter"}},
      {{"fennowick", "gen-completions", "--shell", ""}, SHELL_NAMES},
      {{"fennowick", "config", ""}, TARGETS},
      {{"fennowick", "skills", "rm", "--no"}, {"--no-deploy"}},
      {{"fennowick", "init", "--features", "command,"},
       {"command,agent-ignore", "command,command", "command,instruction", "command,mcp",
        "command,skill"}},
      {{"fennowick", "init", "--features", "mcp,command,s"}, {"mcp,command,skill"}},
      {{"fennowick", "help", ""},
       {"commands", "config", "deploy", "gen-completions", "help", "init", "providers", "skills",
        "undeploy"}},
      {{"fennowick", "help", "skills", ""}, {"help", "ls", "new", "rm"}},
      {{"fennowick", "skills", "new", "deploy", "--"}, SKILLS_NEW_LONG_OPTIONS},
      {{"fennowick", "skills", "new", "deploy", "--no"}, {"--no-deploy"}},
      {{"fennowick", "config", "--cwd", "skills", ""}, TARGETS},
      {{"fennowick", "deploy", "w"}, {"ws/"}},
      {{"fennowick", "init", "w"}, {"ws/"}},
      {{"fennowick", "config", "--cwd", "w"}, {"ws/"}},
      {{"fennowick", "gen-completions", "--to", "w"}, {"ws/"}},
      {{"fennowick", "deploy", "--env", "ws."}, {"ws.txt"}},
      {{"fennowick", "deploy", "--gitignore", "--no"}, {"--no-cache"}},
      {{"fennowick", "deploy", "-f", "--fo"}, {}},
      {{"fennowick", "-q", "config", "--json", "--"}, {"--ci", "--cwd", "--help", "--verbose"}},
  };
  TempDir dir;
  dir.mkdir("ws");
  dir.write("ws.txt", "");
  const auto file = dir.write("fennowick.fish", script(CompletionShell::fish));
  std::string program = "source '" + file.string() + "'\n";
  for (const CompletionCase& c : cases) {
    std::string line;
    for (const std::string& word : c.words)
      line += (line.empty() ? "" : " ") + word;
    // Each case's output is closed by a line "==", so the groups line up with the cases.
    program += "complete -C '" + line + "'\necho ==\n";
  }
  RunResult run = run_shell(dir, {"/usr/bin/fish", "--no-config", "-c", program});
  // Fish prints "value\tdescription", so only the values are compared.
  expect_offers(cases, run, first_fields(run.out));
}

TEST(CompletionShell, FishShowsValueHelpTexts) {
  TempDir dir;
  const auto file = dir.write("fennowick.fish", script(CompletionShell::fish));
  RunResult run =
      run_shell(dir, {"/usr/bin/fish", "--no-config", "-c",
                      "source '" + file.string() + "'; complete -C 'fennowick init --template '"});
  EXPECT_EQ(run.status, 0) << run.err;
  // Checks that a value's description reaches fish, separated from the value by a tab.
  EXPECT_THAT(run.out, HasSubstr("starter\tVariables, env & rendering\n"));
}

TEST(CompletionShell, ElvishOffersCommandsActionsOptionsAndValues) {
  // Outside an interactive session elvish has no `edit:` module; this one
  // stands in for the three names the script uses.
  const std::string edit_stand_in =
      "var edit: = (ns [&completion:=(ns [&arg-completer=[&]]) "
      "&complex-candidate~={|text &display=''| put $text} "
      "&complete-filename~={|seed| put FILES}])\n";
  const std::vector<CompletionCase> cases = {
      {{"fennowick", ""},
       {"-v", "--verbose", "-q", "--quiet", "--ci", "-h", "--help", "-V", "--version", "init",
        "gen-completions", "deploy", "skills", "commands", "providers", "undeploy", "config",
        "help"}},
      {{"fennowick", "skills", ""},
       {"-v", "--verbose", "-q", "--quiet", "--ci", "-h", "--help", "new", "rm", "ls", "help"}},
      {{"fennowick", "gen-completions", "--shell", ""}, SHELL_NAMES},
      {{"fennowick", "-v", "config", "--cwd", "ws", ""},
       {"app", "global", "local", "--json", "--edit", "-v", "--verbose", "-q", "--quiet", "--ci",
        "-h", "--help"}},
      {{"fennowick", "-q", "config", "--edit", ""},
       {"--cwd", "app", "global", "local", "-v", "--verbose", "--ci", "-h", "--help"}},
      {{"fennowick", "deploy", "-fv", "--no-gitignore", ""},
       {"ws", "--no-cache", "--offline", "--dry-run", "--env", "-v", "--verbose", "-q", "--quiet",
        "--ci", "-h", "--help"}},
      {{"fennowick", "deploy", "--env", ""}, {"FILES"}},
      {{"fennowick", "init", "--features", "command,"},
       {"command,command", "command,instruction", "command,mcp", "command,skill",
        "command,agent-ignore"}},
      {{"fennowick", "gen-completions", "--to", "w"}, {"ws"}},
      {{"fennowick", "skills", "new", "--cwd", "w"}, {"ws"}},
      {{"fennowick", "help", ""},
       {"-v", "--verbose", "-q", "--quiet", "--ci", "-h", "--help", "init", "gen-completions",
        "deploy", "skills", "commands", "providers", "undeploy", "config", "help"}},
      {{"fennowick", "help", "skills", ""},
       {"-v", "--verbose", "-q", "--quiet", "--ci", "-h", "--help", "new", "rm", "ls", "help"}},
  };
  TempDir dir;
  dir.mkdir("ws");
  dir.write("ws.txt", "");
  std::string program = edit_stand_in + script(CompletionShell::elvish);
  for (const CompletionCase& c : cases) {
    // Calls the registered completer directly with the words as arguments, and to-lines prints one
    // candidate per line.
    program += "$edit:completion:arg-completer[fennowick]";
    for (const std::string& word : c.words)
      program += " '" + word + "'";
    program += " | to-lines\necho ==\n";
  }
  const auto file = dir.write("test.elv", program);
  // -norc keeps elvish from reading an rc file before running the script file.
  RunResult run = run_shell(dir, {"/usr/bin/elvish", "-norc", file.string()});
  expect_offers(cases, run, lines_of(run.out));
}

}  // namespace
}  // namespace fennowick::cli::completions
