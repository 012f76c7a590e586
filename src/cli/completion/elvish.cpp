// Elvish: an argument completer that walks the words before the cursor to
// find the command, then offers the values of the option just typed or the
// command's own candidates.
#include "cli/completion/scripts.hpp"

namespace fennowick::cli::completions {
namespace {

// Emits one call of the script's own `cand` function, indented to sit inside a map entry's lambda;
// both text and description are quoted so a quote in either cannot end the string early.
std::string cand(const std::string& text, const std::string& description) {
  return "            cand " + single_quoted_doubling(text) + " " +
         single_quoted_doubling(description) + "\n";
}

// Candidates for an option or positional: each listed value, described by its help, or by its own
// name when the help is empty.
std::string value_candidates(const ArgSpec& arg) {
  std::string out;
  for (const PossibleValue& value : arg.values) {
    out += cand(value.name, value.help.empty() ? value.name : value.help);
  }
  // A path argument with no listed values falls back to elvish's filename completion of the word
  // being typed.
  if (arg.values.empty() && arg.kind == ValueKind::path) {
    out += "            edit:complete-filename $words[-1]\n";
  }
  return out;
}

// Writes two lookup maps keyed by command paths joined with ";". `commands` marks every known
// path. `value-options` maps each value-taking option word, as in "top;sub;--opt", to a lambda
// that yields that option's values.
void append_tables(const std::vector<CommandNode>& nodes, std::string& out) {
  out += "    var commands = [\n";
  for (const CommandNode& node : nodes)
    out += "        &" + single_quoted_doubling(join(node.path, ";")) + "=$true\n";
  out += "    ]\n    var value-options = [\n";
  for (const CommandNode& node : nodes) {
    for (const ArgSpec& arg : node.spec->args) {
      if (arg.positional || !arg.takes_value()) continue;
      for (const std::string& word : option_words(arg)) {
        out += "        &" + single_quoted_doubling(join(node.path, ";") + ";" + word) + "={\n" +
               value_candidates(arg) + "        }\n";
      }
    }
  }
  out += "    ]\n";
}

// Each command path maps to a lambda yielding its positionals' values, its option words with their
// help, and its subcommands with their about text.
void append_candidates(const std::vector<CommandNode>& nodes, std::string& out) {
  out += "    var completions = [\n";
  for (const CommandNode& node : nodes) {
    out += "        &" + single_quoted_doubling(join(node.path, ";")) + "={\n";
    for (const ArgSpec& arg : node.spec->args) {
      if (arg.positional) {
        out += value_candidates(arg);
        continue;
      }
      for (const std::string& word : option_words(arg))
        out += cand(word, arg.help);
    }
    for (const CommandSpec& sub : node.spec->subcommands)
      out += cand(sub.name, sub.about);
    out += "        }\n";
  }
  out += "    ]\n";
}

}  // namespace

std::string elvish_script(const CommandSpec& top) {
  const std::vector<CommandNode> nodes = command_nodes(top);
  std::string out =
      "set edit:completion:arg-completer[" + single_quoted_doubling(top.name) + "] = {|@words|\n";
  out +=
      "    fn cand {|text desc|\n"
      "        edit:complex-candidate $text &display=$text' '$desc\n"
      "    }\n";
  append_tables(nodes, out);
  append_candidates(nodes, out);
  out += "    var command = " + single_quoted_doubling(top.name) + "\n";
  // The loop leaves out the last word, which is the one being completed. Each earlier word either
  // descends into a subcommand or, if it is a value-taking option, marks the next word for
  // skipping. For "top sub --opt <cursor>", command becomes "top;sub" and "--opt" sets skip, so
  // the "top;sub;--opt" lambda runs, looked up with $words[-2] being "--opt".
  out +=
      "    var skip = $false\n"
      "    for word $words[1..-1] {\n"
      "        if $skip {\n"
      "            set skip = $false\n"
      "        } elif (has-key $commands $command';'$word) {\n"
      "            set command = $command';'$word\n"
      "        } elif (has-key $value-options $command';'$word) {\n"
      "            set skip = $true\n"
      "        }\n"
      "    }\n"
      "    if $skip {\n"
      "        $value-options[$command';'$words[-2]]\n"
      "    } else {\n"
      "        $completions[$command]\n"
      "    }\n"
      "}\n";
  return out;
}

}  // namespace fennowick::cli::completions
