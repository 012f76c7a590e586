#include "cli/completions.hpp"

#include <utility>

#include "cli/completion/scripts.hpp"

namespace fennowick::cli::completions {
namespace {

void collect(const CommandSpec& spec, std::vector<std::string>& path,
             std::vector<CommandNode>& nodes) {
  path.push_back(spec.name);
  nodes.push_back({path, &spec});
  for (const CommandSpec& sub : spec.subcommands)
    collect(sub, path, nodes);
  path.pop_back();
}

}  // namespace

std::vector<CommandNode> command_nodes(const CommandSpec& top) {
  std::vector<CommandNode> nodes;
  std::vector<std::string> path;
  collect(top, path, nodes);
  return nodes;
}

std::string join(const std::vector<std::string>& parts, std::string_view separator) {
  std::string text;
  for (const std::string& part : parts) {
    if (!text.empty()) text += separator;
    text += part;
  }
  return text;
}

std::vector<std::string> option_words(const ArgSpec& arg) {
  std::vector<std::string> words;
  if (!arg.short_name.empty()) words.push_back("-" + arg.short_name);
  if (!arg.long_name.empty()) words.push_back("--" + arg.long_name);
  return words;
}

std::string single_quoted_doubling(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') out += '\'';
    out += c;
  }
  return out + "'";
}

const ArgSpec* first_positional(const CommandSpec& spec) {
  for (const ArgSpec& arg : spec.args) {
    if (arg.positional) return &arg;
  }
  return nullptr;
}

void write_completions(CompletionShell shell, CLI::App& app, std::ostream& out) {
  const CommandSpec top = describe(app, Depth::whole_tree);
  switch (shell) {
    case CompletionShell::bash:
      out << bash_script(top);
      break;
    case CompletionShell::elvish:
      out << elvish_script(top);
      break;
    case CompletionShell::fish:
      out << fish_script(top);
      break;
    case CompletionShell::powershell:
      out << powershell_script(top);
      break;
    case CompletionShell::zsh:
      out << zsh_script(top);
      break;
  }
}

void set_bin_name(CLI::App& app, std::string name) {
  app.name(std::move(name));
}

std::string completion_file_name(CompletionShell shell) {
  switch (shell) {
    case CompletionShell::bash:
      return "fennowick.bash";
    case CompletionShell::elvish:
      return "fennowick.elv";
    case CompletionShell::fish:
      return "fennowick.fish";
    case CompletionShell::powershell:
      return "_fennowick.ps1";
    case CompletionShell::zsh:
      return "_fennowick";
  }
  return {};
}

}  // namespace fennowick::cli::completions
