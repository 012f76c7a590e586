// Zsh: `_arguments` specs per command, nested through `->state` for the
// commands below, and a `_describe` function per command list.
#include <fmt/format.h>

#include "cli/parser/completion/scripts.hpp"
#include "utils/text.hpp"

namespace fennowick::cli::completion {
namespace {

using utils::text::join_non_empty;

// Text inside a single-quoted word.
std::string single_quoted(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\'') {
      // Closes the quote, writes an escaped quote, then reopens it: it's becomes it'\''s. The
      // surrounding quotes come from the caller.
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out;
}

// Text inside `[...]` or after `:` of an `_arguments` spec.
std::string spec_text(std::string_view text) {
  std::string out;
  for (char c : text) {
    // Backslash, brackets and colon separate the parts of an `_arguments` spec, so they are
    // backslash-escaped before the shell quoting is applied.
    if (c == '\\' || c == '[' || c == ']' || c == ':') out += '\\';
    out += c;
  }
  return single_quoted(out);
}

// Text inside double quotes within a spec.
std::string double_quoted(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '"' || c == '\\' || c == '$' || c == '`') out += '\\';
    out += c;
  }
  return single_quoted(out);
}

// A word of a `_values` call: a value and its description in brackets.
std::string values_word(const PossibleValue& value) {
  std::string word;
  for (char c : value.name + "[" + value.help) {
    // The '[' added between name and help stays bare. A ']' is escaped unless it is the first
    // character, and colons and backslashes are always escaped. For example, name "on" with help
    // "a:b" gives 'on[a\:b]'.
    if (c == '\\' || c == ':' || (c == ']' && !word.empty())) word += '\\';
    word += c;
  }
  return "'" + word + "]'";
}

// `_values` completes a comma list piece by piece.
std::string comma_list_action(const ArgNode& arg, const std::vector<PossibleValue>& values) {
  // `-s ,` makes `_values` split the word at commas, so each piece is completed from the same
  // list.
  std::string action = "_values -s , '" + arg.value_name + "'";
  for (const PossibleValue& value : values) {
    action += ' ';
    action += values_word(value);
  }
  return single_quoted(action);
}

std::string value_action(const ArgNode& arg) {
  const std::vector<PossibleValue>& values = arg.values;
  // Comma lists go to `_values`. Other value lists become a zsh alternatives list. Without values,
  // file and directory kinds map to `_files`.
  if (!values.empty() && arg.comma_list) return comma_list_action(arg, values);
  if (!values.empty()) {
    bool described = false;
    for (const PossibleValue& value : values)
      described = described || !value.help.empty();
    // Doubled parentheses are used when any value has help, so each name carries a description.
    // For example, values a (help "x") and b give ((a\:"x" b\:"")); without any help they give (a
    // b).
    std::string action = described ? "((" : "(";
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (i > 0) action += ' ';
      action += spec_text(values[i].name);
      if (described) action += "\\:\"" + double_quoted(values[i].help) + "\"";
    }
    return action + (described ? "))" : ")");
  }
  if (arg.kind == ValueKind::file) return "_files";
  if (arg.kind == ValueKind::directory) return "_files -/";
  // zsh treats an action of a single space as showing the message without offering completions.
  return " ";
}

// `excluded`: the options that this one, once given, takes off the offer.
std::string option_spec(const ArgNode& arg, const std::vector<std::string>& excluded,
                        const std::string& name, bool long_form) {
  std::string spec;
  // The exclusion list in parentheses comes first, so once this option is on the line zsh stops
  // offering the listed words.
  if (!excluded.empty()) spec.append("(").append(join_non_empty(excluded, " ")).append(")");
  // The leading * lets the option be completed again after it has been given.
  spec += arg.repeatable ? "*" : "";
  spec += name;
  // With "=" a long option's value may follow after = or as the next word. With "+" a short
  // option's value may follow directly or as the next word.
  if (arg.takes_value()) spec += long_form ? "=" : "+";
  spec += '[';
  spec += spec_text(arg.help);
  spec += ']';
  if (arg.takes_value()) {
    spec += fmt::format(":{}:{}", spec_text(arg.value_name), value_action(arg));
  }
  // Each spec ends in backslash-newline, so the next spec continues the same `_arguments` command.
  return "'" + spec + "' \\\n";
}

std::string positional_spec(const ArgNode& arg) {
  // '*:' takes any number of words, ':' one required word and '::' one optional word.
  std::string spec = arg.repeatable ? "*:" : (arg.required ? ":" : "::");
  spec += spec_text(arg.value_name) + " -- " + spec_text(arg.help) + ":" + value_action(arg);
  return "'" + spec + "' \\\n";
}

std::string commands_function(const std::vector<std::string>& path) {
  std::string name = "_";
  // For example, identifiers {"fw", "db_tool"} give _fw__db_tool_commands.
  name += join_non_empty(path, "__");
  return name + "_commands";
}

// Names usable in function names and zsh contexts.
std::vector<std::string> identifiers(const std::vector<std::string>& path) {
  std::vector<std::string> names;
  for (std::string name : path) {
    for (char& c : name) {
      // Only dashes are rewritten: db-tool becomes db_tool, and other characters pass through
      // unchanged.
      if (c == '-') c = '_';
    }
    names.push_back(name);
  }
  return names;
}

void append_arguments(const CommandNode& command, const std::vector<std::string>& path,
                      std::string& out) {
  // `_arguments_options` is set at run time by the zsh version check in zsh_script.
  out += "_arguments \"${_arguments_options[@]}\" \\\n";
  for (const ArgNode& arg : command.args) {
    if (arg.positional) continue;
    const std::vector<std::string> excluded = excluding_words(command, arg);
    if (!arg.short_name.empty()) out += option_spec(arg, excluded, "-" + arg.short_name, false);
    if (!arg.long_name.empty()) out += option_spec(arg, excluded, "--" + arg.long_name, true);
  }
  for (const ArgNode& arg : command.args) {
    if (arg.positional) out += positional_spec(arg);
  }
  if (!command.subcommands.empty()) {
    // The first word after this command's arguments is completed by the `_describe` function of
    // its subcommands. All words after it (*:::) go to the state named after this command, which
    // the case in append_command handles.
    out += "\":: :" + commands_function(identifiers(path)) + "\" \\\n";
    out += "\"*::: :->" + identifiers(path).back() + "\" \\\n";
  }
  out += "&& ret=0\n";
}

// The specs of `command` and, through its state, of every command below it.
void append_command(const CommandNode& command, std::vector<std::string>& path, std::string& out) {
  append_arguments(command, path, out);
  if (command.subcommands.empty()) return;
  out += "    case $state in\n    (" + identifiers(path).back() + ")\n";
  // *::: leaves only the words after the subcommand in `words`. The subcommand name is put back in
  // front, and CURRENT is moved by one so it still points at the word being completed.
  out += "        words=($line[1] \"${words[@]}\")\n";
  out += "        (( CURRENT += 1 ))\n";
  // Gives each level its own context, e.g. fw-command-deploy, so zstyle settings can target it.
  out += "        curcontext=\"${curcontext%:*:*}:" + join_non_empty(identifiers(path), "-") +
         "-command-$line[1]:\"\n";
  out += "        case $line[1] in\n";
  for (const CommandNode& sub : command.subcommands) {
    out += "            (" + sub.name + ")\n";
    // `path` follows the recursion, so nested state names match the function names that
    // append_describe_functions derives from commands_by_path.
    path.push_back(sub.name);
    append_command(sub, path, out);
    path.pop_back();
    out += ";;\n";
  }
  out += "        esac\n    ;;\n    esac\n";
}

void append_describe_functions(const std::vector<CommandAtPath>& nodes, std::string& out) {
  for (const CommandAtPath& node : nodes) {
    if (node.command->subcommands.empty()) continue;
    const std::string function = commands_function(identifiers(node.path));
    // The guard leaves an already defined function of the same name in place.
    out += "\n(( $+functions[" + function + "] )) ||\n" + function + "() {\n";
    out += "    local commands; commands=(\n";
    for (const CommandNode& sub : node.command->subcommands) {
      out += fmt::format("'{}:{}' \\\n", spec_text(sub.name), single_quoted(sub.about));
    }
    out += "    )\n";
    // The tag text is the command path, e.g. 'fw deploy commands'.
    out += "    _describe -t commands '" + single_quoted(join_non_empty(node.path, " ")) +
           " commands' commands \"$@\"\n}\n";
  }
}

}  // namespace

std::string zsh_script(const CommandNode& top) {
  const std::vector<CommandAtPath> nodes = commands_by_path(top);
  // For example, top name fw-cli gives the function _fw_cli.
  const std::string function = "_" + identifiers({top.name}).front();
  std::string out = "#compdef " + top.name + "\n\nautoload -U is-at-least\n\n";
  out += function + "() {\n";
  // `-s` lets single-letter options be stacked, `-S` stops option completion after --, and `-C`
  // lets state actions change curcontext. `-S` is passed only from zsh 5.2 on.
  out +=
      "    typeset -A opt_args\n"
      "    typeset -a _arguments_options\n"
      "    local ret=1\n\n"
      "    if is-at-least 5.2; then\n"
      "        _arguments_options=(-s -S -C)\n"
      "    else\n"
      "        _arguments_options=(-s -C)\n"
      "    fi\n\n"
      "    local context curcontext=\"$curcontext\" state line\n";
  std::vector<std::string> path{top.name};
  append_command(top, path, out);
  out += "}\n";
  append_describe_functions(nodes, out);
  // When the file runs as the autoloaded function itself, the function is called directly;
  // otherwise it is registered with compdef for the top command.
  out += "\nif [ \"$funcstack[1]\" = \"" + function + "\" ]; then\n    " + function +
         " \"$@\"\nelse\n    compdef " + function + " " + top.name + "\nfi\n";
  return out;
}

}  // namespace fennowick::cli::completion
