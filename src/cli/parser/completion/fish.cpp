// Fish: one `complete` line per option, subcommand and value list, each
// under the condition that the words typed so far lead to its command.
#include <fmt/format.h>

#include "cli/parser/completion/scripts.hpp"
#include "utils/text.hpp"

namespace fennowick::cli::completion {
namespace {

using utils::text::join_non_empty;

// Text inside a single-quoted fish word.
std::string single_quoted(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'' || c == '\\') out += '\\';
    out += c;
  }
  return out + "'";
}

// Text inside a double-quoted fish word.
std::string double_quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\' || c == '$') out += '\\';
    out += c;
  }
  return out + "\"";
}

// The candidates of a value list as words: name, tab, description.
std::string candidate_words(const std::vector<PossibleValue>& values) {
  std::vector<std::string> words;
  for (const PossibleValue& value : values) {
    words.push_back(value.help.empty() ? value.name
                                       : value.name + "\\t" + double_quoted(value.help));
  }
  return join_non_empty(words, " ");
}

// The candidates of a value list as `-a` takes them.
std::string candidates(const std::vector<PossibleValue>& values) {
  return single_quoted(candidate_words(values));
}

std::string comma_list_function(const std::string& bin) {
  return "__" + bin + "_comma_list";
}

// Offers each candidate after the pieces of the token before its last comma.
std::string comma_list_definition(const std::string& bin) {
  return "function " + comma_list_function(bin) +
         "\n"
         "    set -l head (string replace -r -- '[^,]*$' '' (commandline -ct))\n"
         "    for candidate in $argv\n"
         "        echo -- $head$candidate\n"
         "    end\n"
         "end\n\n";
}

constexpr const char* DIRECTORIES = " -f -a '(__fish_complete_directories (commandline -ct))'";

// The `-a` and file options for a value of `arg`.
std::string value_options(const ArgNode& arg, const std::string& bin) {
  const std::vector<PossibleValue>& values = arg.values;
  if (!values.empty() && arg.comma_list) {
    return fmt::format(" -f -a {}", single_quoted(fmt::format("({} {})", comma_list_function(bin),
                                                              candidate_words(values))));
  }
  if (!values.empty()) return " -f -a " + candidates(values);
  if (arg.kind == ValueKind::file) return " -F";
  if (arg.kind == ValueKind::directory) return DIRECTORIES;
  return " -f";
}

std::string command_function(const std::string& bin) {
  return "__" + bin + "_command";
}

// Prints the command the words before the cursor lead to, as its path ("fennowick skills").
// It walks them as the parser does, so that a value or a word after a command name that is
// not one of its subcommands is not taken for a command.
std::string command_definition(const std::vector<CommandAtPath>& nodes) {
  const std::string bin = nodes.front().path.front();
  std::string out = "function " + command_function(bin) +
                    "\n"
                    "    set -l words (commandline -opc)\n"
                    "    set -e words[1]\n"
                    "    set -l cmd " +
                    single_quoted(bin) +
                    "\n"
                    "    set -l skip 0\n"
                    "    for word in $words\n"
                    "        if test $skip = 1\n"
                    "            set skip 0\n"
                    "            continue\n"
                    "        end\n"
                    "        switch \"$cmd:$word\"\n";
  for (const WalkStep& step : walk_steps(nodes)) {
    out += "            case " + single_quoted(step.from + ":" + step.word) + "\n                " +
           (step.to.empty() ? "set skip 1" : "set cmd " + single_quoted(step.to)) + "\n";
  }
  out +=
      "        end\n"
      "    end\n"
      "    echo $cmd\n"
      "end\n\n";
  return out;
}

std::string condition(const CommandAtPath& node) {
  return "test (" + command_function(node.path.front()) +
         ") = " + double_quoted(join_non_empty(node.path, " "));
}

// An option is offered until it, or one it cannot be used with, is on the line.
std::string option_line(const CommandAtPath& node, const ArgNode& arg, const std::string& bin) {
  std::string test = condition(node);
  std::vector<std::string> seen;
  for (const std::string& word : excluding_words(*node.command, arg))
    seen.push_back(word.starts_with("--") ? "-l " + word.substr(2) : "-s " + word.substr(1));
  if (!seen.empty()) {
    const std::string unseen = "not __fish_seen_argument " + join_non_empty(seen, " ");
    // The option just typed is on the line while its value is completed.
    test += arg.takes_value() ? "; and begin; " + unseen + "; or __fish_prev_arg_in " +
                                    join_non_empty(option_words(arg), " ") + "; end"
                              : "; and " + unseen;
  }
  std::string line = "complete -c " + bin + " -n " + single_quoted(test);
  if (!arg.short_name.empty()) line += " -s " + arg.short_name;
  if (!arg.long_name.empty()) line += " -l " + arg.long_name;
  line += " -d " + single_quoted(arg.help);
  if (arg.takes_value()) line += " -r" + value_options(arg, bin);
  return line + "\n";
}

void append_node(const CommandAtPath& node, const std::string& bin, std::string& out) {
  const std::string prefix = "complete -c " + bin + " -n " + single_quoted(condition(node));
  const ArgNode* positional = first_positional(*node.command);
  if (positional == nullptr || positional->kind != ValueKind::file) out += prefix + " -f\n";
  for (const ArgNode& arg : node.command->args) {
    if (!arg.positional) out += option_line(node, arg, bin);
  }
  if (positional != nullptr &&
      (positional->kind != ValueKind::text || !positional->values.empty())) {
    out += prefix + value_options(*positional, bin) + "\n";
  }
  for (const CommandNode& sub : node.command->subcommands) {
    out += prefix + " -f -a " + single_quoted(sub.name) + " -d " + single_quoted(sub.about) + "\n";
  }
}

}  // namespace

std::string fish_script(const CommandNode& top) {
  const std::vector<CommandAtPath> nodes = commands_by_path(top);
  std::string out = comma_list_definition(top.name) + command_definition(nodes);
  for (const CommandAtPath& node : nodes)
    append_node(node, top.name, out);
  return out;
}

}  // namespace fennowick::cli::completion
