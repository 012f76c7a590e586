// Bash: one function that walks the words before the cursor to find the
// command, then offers that command's options, subcommands or values.
#include <cctype>

#include "cli/parser/completion/scripts.hpp"
#include "utils/text.hpp"

namespace fennowick::cli::completion {
namespace {

using utils::text::join_non_empty;

// Prefixes an underscore and turns every character that is not a letter or digit into one, so
// "my-tool" gives "_my_tool"; the cast to unsigned char keeps std::isalnum defined for bytes above
// 127.
std::string function_name(const std::string& bin) {
  std::string name = "_";
  for (char c : bin)
    name += std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
  return name;
}

// Offers the options of `command` that the words before the cursor leave open: one given
// already (unless repeatable) or one it cannot be used with stays out.
std::string options_reply(const CommandNode& command) {
  // Each option adds its words to the bash array only when no guard matches, as "[[ test || test
  // ]] || words+=(...)". The first line has no indent because append_commands indents it, and
  // every later line carries its own sixteen spaces.
  std::string out = "words=()\n";
  for (const ArgNode& arg : command.args) {
    if (arg.positional) continue;
    std::vector<std::string> tests;
    for (const std::string& word : excluding_words(command, arg))
      tests.push_back("\"${used}\" == *\" " + word + " \"*");
    if (!tests.empty())
      out += "                [[ " + join_non_empty(tests, " || ") + " ]] || ";
    else
      out += "                ";
    out += "words+=(" + join_non_empty(option_words(arg), " ") + ")\n";
  }
  return out + "                mapfile -t COMPREPLY < <(compgen -W \"${words[*]}\" -- \"${cur}\")";
}

std::vector<std::string> value_names(const ArgNode& arg) {
  std::vector<std::string> names;
  for (const PossibleValue& value : arg.values)
    names.push_back(value.name);
  return names;
}

// The case label "cmd:-s"|"cmd:--shell" for an option of the command `cmd`.
std::string option_label(const std::string& cmd, const ArgNode& arg) {
  std::vector<std::string> labels;
  for (const std::string& word : option_words(arg))
    labels.push_back("\"" + cmd + ":" + word + "\"");
  return join_non_empty(labels, "|");
}

// compopt -o filenames makes bash treat the replies as paths. Its error output is discarded, so
// the compgen reply still follows if compopt fails.
constexpr const char* FILES =
    "compopt -o filenames 2>/dev/null; mapfile -t COMPREPLY < <(compgen -f -- \"${cur}\")";
constexpr const char* DIRECTORIES =
    "compopt -o filenames 2>/dev/null; mapfile -t COMPREPLY < <(compgen -d -- \"${cur}\")";

std::string words_reply(const std::vector<std::string>& words) {
  return "mapfile -t COMPREPLY < <(compgen -W \"" + join_non_empty(words, " ") +
         "\" -- \"${cur}\")";
}

// Completes the piece after the last comma, keeping the pieces before it.
std::string comma_list_reply(const std::vector<std::string>& words) {
  // For cur "a,b,c", ${cur##*,} is "c", the piece matched against the words, and ${cur%"c"} is
  // "a,b,", which -P puts back before each match; with no comma the prefix is empty.
  return "mapfile -t COMPREPLY < <(compgen -P \"${cur%\"${cur##*,}\"}\" -W \"" +
         join_non_empty(words, " ") + "\" -- \"${cur##*,}\")";
}

// What to offer for a value of `arg`.
std::string value_reply(const ArgNode& arg) {
  // A value list wins over the value kind; ":" is the shell's no-op, leaving COMPREPLY empty for
  // free text.
  if (!arg.values.empty()) {
    return arg.comma_list ? comma_list_reply(value_names(arg)) : words_reply(value_names(arg));
  }
  if (arg.kind == ValueKind::file) return FILES;
  if (arg.kind == ValueKind::directory) return DIRECTORIES;
  return ":";
}

// Walks the words before the cursor. A lone "=" word, left by the word breaks in "--opt=value",
// sets skip so the word after it is passed over; a skipped word never counts as an option or a
// command.
void append_walk(const std::vector<CommandAtPath>& nodes, std::string& out) {
  out +=
      "    for (( i = 1; i < COMP_CWORD; i++ )); do\n"
      "        word=\"${COMP_WORDS[i]}\"\n"
      "        if [[ \"${word}\" == \"=\" ]]; then\n"
      "            skip=1\n"
      "            continue\n"
      "        fi\n"
      "        if (( skip )); then\n"
      "            skip=0\n"
      "            continue\n"
      "        fi\n"
      "        # The options given so far, a cluster of short ones letter by letter.\n"
      "        case \"${word}\" in\n"
      "            --?*) used+=\"${word%%=*} \" ;;\n"
      "            -?*) for (( j = 1; j < ${#word}; j++ )); do used+=\"-${word:j:1} \"; done ;;\n"
      "        esac\n"
      "        case \"${cmd}:${word}\" in\n";
  // Each walk step either moves ${cmd} to its target or, when it has no target, sets skip so the
  // next word is not taken for a command.
  for (const WalkStep& step : walk_steps(nodes)) {
    out += "            \"" + step.from + ":" + step.word + "\") " +
           (step.to.empty() ? "skip=1" : "cmd=\"" + step.to + "\"") + " ;;\n";
  }
  out +=
      "        esac\n"
      "    done\n\n";
}

// Emitted before the command candidates: when the word before the cursor is a value-taking option
// of the current command, its value reply is given and the function returns.
void append_option_values(const std::vector<CommandAtPath>& nodes, std::string& out) {
  out += "    case \"${cmd}:${prev}\" in\n";
  for (const CommandAtPath& node : nodes) {
    const std::string cmd = join_non_empty(node.path, " ");
    for (const ArgNode& arg : node.command->args) {
      if (arg.positional || !arg.takes_value()) continue;
      out += "        " + option_label(cmd, arg) + ")\n            " + value_reply(arg) +
             "\n            return 0 ;;\n";
    }
  }
  out += "    esac\n\n";
}

// Offered for a word that does not start with a dash.
std::string word_reply(const CommandNode& command) {
  std::vector<std::string> words;
  for (const CommandNode& sub : command.subcommands)
    words.push_back(sub.name);
  const ArgNode* positional = first_positional(command);
  if (positional != nullptr) {
    // A positional without a value list drops the subcommand names, so its files, directories or
    // nothing are offered alone.
    if (positional->values.empty()) return value_reply(*positional);
    for (std::string& name : value_names(*positional))
      words.push_back(std::move(name));
  }
  return words.empty() ? ":" : words_reply(words);
}

void append_commands(const std::vector<CommandAtPath>& nodes, std::string& out) {
  out += "    case \"${cmd}\" in\n";
  for (const CommandAtPath& node : nodes) {
    out += "        \"" + join_non_empty(node.path, " ") + "\")\n";
    out += "            if [[ \"${cur}\" == -* ]]; then\n";
    out += "                " + options_reply(*node.command) + "\n";
    out += "            else\n";
    out += "                " + word_reply(*node.command) + "\n";
    out += "            fi ;;\n";
  }
  out += "    esac\n";
}

}  // namespace

// The generated function runs the walk, then the option-value case, then the command case, because
// the last two read ${cmd} and ${used}, which the walk sets. ${used} starts as one space so that
// the first option recorded is also space-bounded.
std::string bash_script(const CommandNode& top) {
  const std::vector<CommandAtPath> nodes = commands_by_path(top);
  const std::string function = function_name(top.name);
  std::string out;
  out += function + "() {\n";
  out +=
      "    local cur prev cmd word skip i j used words\n"
      "    COMPREPLY=()\n"
      "    cur=\"${COMP_WORDS[COMP_CWORD]}\"\n"
      "    prev=\"\"\n"
      "    if (( COMP_CWORD > 0 )); then\n"
      "        prev=\"${COMP_WORDS[COMP_CWORD-1]}\"\n"
      "    fi\n"
      "    # \"--opt=value\": the word breaks around '=' leave it as a word of its own.\n"
      "    if [[ \"${prev}\" == \"=\" ]] && (( COMP_CWORD > 1 )); then\n"
      "        prev=\"${COMP_WORDS[COMP_CWORD-2]}\"\n"
      "    fi\n"
      "    if [[ \"${cur}\" == \"=\" ]]; then\n"
      "        cur=\"\"\n"
      "    fi\n";
  out += "    cmd=\"" + top.name + "\"\n    skip=0\n    used=\" \"\n";
  append_walk(nodes, out);
  append_option_values(nodes, out);
  append_commands(nodes, out);
  out += "    return 0\n}\n\n";
  out += "complete -F " + function + " " + top.name + "\n";
  return out;
}

}  // namespace fennowick::cli::completion
