// PowerShell: a native argument completer that walks the words before the
// cursor to find the command, then offers the values of the option just
// typed or the command's own candidates.
#include "cli/parser/completion/scripts.hpp"
#include "utils/text.hpp"

namespace fennowick::cli::completion {
namespace {

using utils::text::join_non_empty;

// A CompletionResult; PowerShell refuses an empty tooltip.
std::string result(const std::string& text, const std::string& kind, const std::string& tooltip) {
  // The text serves as both the completion text and the list item text; an empty tooltip falls
  // back to the text.
  return "            [CompletionResult]::new(" + single_quoted_doubling(text) + ", " +
         single_quoted_doubling(text) + ", [CompletionResultType]::" + kind + ", " +
         single_quoted_doubling(tooltip.empty() ? text : tooltip) + ")\n";
}

// Both hashtables exist only for lookups by the walk: $commands marks each command path joined
// with ";", and $valueOptions marks each path;word of a value-taking option.
void append_tables(const std::vector<CommandAtPath>& nodes, std::string& out) {
  out += "    $commands = @{\n";
  for (const CommandAtPath& node : nodes)
    out += "        " + single_quoted_doubling(join_non_empty(node.path, ";")) + " = $true\n";
  out += "    }\n    $valueOptions = @{\n";
  for (const CommandAtPath& node : nodes) {
    for (const ArgNode& arg : node.command->args) {
      if (arg.positional || !arg.takes_value()) continue;
      for (const std::string& word : option_words(arg)) {
        out += "        " + single_quoted_doubling(join_non_empty(node.path, ";") + ";" + word) +
               " = $true\n";
      }
    }
  }
  out += "    }\n";
}

// Value names with their help as tooltips, in list order.
std::string value_results(const ArgNode& arg) {
  std::string out;
  for (const PossibleValue& value : arg.values)
    out += result(value.name, "ParameterValue", value.help);
  return out;
}

// Opens an if/else that append_command_switch closes, so the two must be emitted in this order.
// Only options with a value list get a case; after any other value-taking option no case matches,
// and $completions is empty.
void append_value_switch(const std::vector<CommandAtPath>& nodes, std::string& out) {
  out += "    if ($skip) {\n        $completions = @(switch ($command + ';' + $previous) {\n";
  for (const CommandAtPath& node : nodes) {
    for (const ArgNode& arg : node.command->args) {
      if (arg.positional || arg.values.empty()) continue;
      for (const std::string& word : option_words(arg)) {
        out += "            " +
               single_quoted_doubling(join_non_empty(node.path, ";") + ";" + word) + " {\n";
        // break stops the switch from testing the remaining cases once one has matched.
        out += value_results(arg) + "                break\n            }\n";
      }
    }
  }
  out += "        })\n    } else {\n";
}

// Every option word is offered here whatever is already on the line, along with the positional's
// values and the subcommand names.
void append_command_switch(const std::vector<CommandAtPath>& nodes, std::string& out) {
  out += "        $completions = @(switch ($command) {\n";
  for (const CommandAtPath& node : nodes) {
    out += "            " + single_quoted_doubling(join_non_empty(node.path, ";")) + " {\n";
    for (const ArgNode& arg : node.command->args) {
      if (arg.positional) {
        out += value_results(arg);
        continue;
      }
      for (const std::string& word : option_words(arg))
        out += result(word, "ParameterName", arg.help);
    }
    for (const CommandNode& sub : node.command->subcommands) {
      out += result(sub.name, "ParameterValue", sub.about);
    }
    out += "                break\n            }\n";
  }
  out += "        })\n    }\n";
}

}  // namespace

std::string powershell_script(const CommandNode& top) {
  const std::vector<CommandAtPath> nodes = commands_by_path(top);
  std::string out =
      "using namespace System.Management.Automation\n"
      "using namespace System.Management.Automation.Language\n\n";
  // Registers the block for the top command's name; PowerShell passes it the typed word, the
  // command's syntax tree and the cursor offset.
  out += "Register-ArgumentCompleter -Native -CommandName " + single_quoted_doubling(top.name) +
         " -ScriptBlock {\n";
  out += "    param($wordToComplete, $commandAst, $cursorPosition)\n\n";
  append_tables(nodes, out);
  out += "    $command = " + single_quoted_doubling(top.name) + "\n";
  // The walk stops at the first element whose extent reaches the cursor, which is the word being
  // completed. $previous therefore ends as the word before it, and $skip says whether that word is
  // a value-taking option.
  out +=
      "    $skip = $false\n"
      "    $previous = ''\n"
      "    $elements = $commandAst.CommandElements\n"
      "    for ($i = 1; $i -lt $elements.Count; $i++) {\n"
      "        $element = $elements[$i]\n"
      "        if ($element.Extent.EndOffset -ge $cursorPosition) {\n"
      "            break\n"
      "        }\n"
      "        $word = $element.ToString()\n"
      "        $previous = $word\n"
      "        if ($skip) {\n"
      "            $skip = $false\n"
      "        } elseif ($commands.ContainsKey($command + ';' + $word)) {\n"
      "            $command = $command + ';' + $word\n"
      "        } elseif ($valueOptions.ContainsKey($command + ';' + $word)) {\n"
      "            $skip = $true\n"
      "        }\n"
      "    }\n\n";
  append_value_switch(nodes, out);
  append_command_switch(nodes, out);
  // -like keeps the candidates that start with the typed text; an empty word keeps them all.
  out +=
      "\n    $completions.Where{ $_.CompletionText -like \"$wordToComplete*\" } |\n"
      "        Sort-Object -Property ListItemText\n"
      "}\n";
  return out;
}

}  // namespace fennowick::cli::completion
