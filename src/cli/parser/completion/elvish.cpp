// Elvish: an argument completer that walks the words before the cursor to
// find the command, then offers the values of the option just typed or the
// command's own candidates.
#include "cli/parser/completion/scripts.hpp"
#include "utils/text.hpp"

namespace fennowick::cli::completion {
namespace {

using utils::text::join_non_empty;

// A candidate whose text is `prefix` (an elvish expression, may be empty)
// followed by `text`.
std::string cand(const std::string& text, const std::string& description,
                 const std::string& prefix = "") {
  // Emits a call to the script's own cand fn. The prefix is pasted unquoted before the quoted
  // text, so "$head" yields $head'name', which elvish joins into one string.
  return "            cand " + prefix + single_quoted_doubling(text) + " " +
         single_quoted_doubling(description) + "\n";
}

std::string value_candidates(const ArgNode& arg) {
  const std::vector<PossibleValue>& values = arg.values;
  std::string out;
  // A comma list completes its last piece; the pieces before it stay.
  if (arg.comma_list) out += "            var head = (re:replace '[^,]*$' '' $words[-1])\n";
  for (const PossibleValue& value : values) {
    out += cand(value.name, value.help.empty() ? value.name : value.help,
                arg.comma_list ? "$head" : "");
  }
  // A value list wins over the kind; the directory glob uses nomatch-ok so that an unmatched
  // prefix gives no candidates instead of an error.
  if (values.empty() && arg.kind == ValueKind::file) {
    out += "            edit:complete-filename $words[-1]\n";
  }
  if (values.empty() && arg.kind == ValueKind::directory) {
    out += "            put $words[-1]*[type:dir][nomatch-ok]\n";
  }
  return out;
}

// Keys join a command's path with ";". commands marks every command, and value-options maps each
// word of a value-taking option, as path;word, to a closure that outputs that option's value
// candidates.
void append_tables(const std::vector<CommandAtPath>& nodes, std::string& out) {
  out += "    var commands = [\n";
  for (const CommandAtPath& node : nodes)
    out += "        &" + single_quoted_doubling(join_non_empty(node.path, ";")) + "=$true\n";
  out += "    ]\n    var value-options = [\n";
  for (const CommandAtPath& node : nodes) {
    for (const ArgNode& arg : node.command->args) {
      if (arg.positional || !arg.takes_value()) continue;
      for (const std::string& word : option_words(arg)) {
        out += "        &" + single_quoted_doubling(join_non_empty(node.path, ";") + ";" + word) +
               "={\n" + value_candidates(arg) + "        }\n";
      }
    }
  }
  out += "    ]\n";
}

// Each command's closure outputs its positional values, its options and its subcommands. The
// option guards read $used when the closure is called, after the walk has filled it.
void append_candidates(const std::vector<CommandAtPath>& nodes, std::string& out) {
  out += "    var completions = [\n";
  for (const CommandAtPath& node : nodes) {
    out += "        &" + single_quoted_doubling(join_non_empty(node.path, ";")) + "={\n";
    for (const ArgNode& arg : node.command->args) {
      if (arg.positional) {
        out += value_candidates(arg);
        continue;
      }
      // Offered until it, or one it cannot be used with, is on the line.
      std::vector<std::string> tests;
      for (const std::string& word : excluding_words(*node.command, arg))
        tests.push_back("(has-key $used " + single_quoted_doubling(word) + ")");
      std::string candidates;
      for (const std::string& word : option_words(arg))
        candidates += cand(word, arg.help);
      if (tests.empty()) {
        out += candidates;
      } else {
        out += "            if (not (or " + join_non_empty(tests, " ") + ")) {\n" + candidates +
               "            }\n";
      }
    }
    for (const CommandNode& sub : node.command->subcommands)
      out += cand(sub.name, sub.about);
    out += "        }\n";
  }
  out += "    ]\n";
}

}  // namespace

std::string elvish_script(const CommandNode& top) {
  const std::vector<CommandAtPath> nodes = commands_by_path(top);
  std::string out = "use re\n\nset edit:completion:arg-completer[" +
                    single_quoted_doubling(top.name) + "] = {|@words|\n";
  out +=
      "    fn cand {|text desc|\n"
      "        edit:complex-candidate $text &display=$text' '$desc\n"
      "    }\n";
  // The options on the line, filled by the walk below and read by the candidates.
  out += "    var used = [&]\n";
  // The tables follow var used, which the closures in completions refer to.
  append_tables(nodes, out);
  append_candidates(nodes, out);
  out += "    var command = " + single_quoted_doubling(top.name) + "\n";
  // The walk skips the binary name and the word being completed. A word after a value-taking
  // option is skipped, and when the walk ends on skip the option is $words[-2], so its closure
  // supplies the values. A "--opt=value" word records --opt in $used but matches no table key, so
  // nothing after it is skipped.
  out +=
      "    var skip = $false\n"
      "    for word $words[1..-1] {\n"
      "        if $skip {\n"
      "            set skip = $false\n"
      "            continue\n"
      "        }\n"
      "        # The options given so far, a cluster of short ones letter by letter.\n"
      "        if (re:match '^--.' $word) {\n"
      "            set used[(re:replace '=.*' '' $word)] = $true\n"
      "        } elif (re:match '^-[^-]' $word) {\n"
      "            for m [(re:find '[^-]' $word[1..])] {\n"
      "                set used['-'$m[text]] = $true\n"
      "            }\n"
      "        }\n"
      "        if (has-key $commands $command';'$word) {\n"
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

}  // namespace fennowick::cli::completion
