/*
 * Shared helpers for the per-shell completion writers. commands_by_path flattens the command tree
 * depth first into paths, and walk_steps turns those paths into the word transitions a script
 * follows. option_words, excluding_words and first_positional give per-option word lists and
 * lookups. collect keeps a single path vector as a stack, so each recorded path is a copy of that
 * stack at the moment its command is reached.
 */
#include "cli/parser/completion/scripts.hpp"

#include <algorithm>

#include "utils/text.hpp"

namespace fennowick::cli::completion {
namespace {

void collect(const CommandNode& command, std::vector<std::string>& path,
             std::vector<CommandAtPath>& nodes) {
  // Pushed before recording so each entry's path ends with its own name; the pop below restores
  // the stack for the caller's next sibling.
  path.push_back(command.name);
  nodes.push_back({path, &command});
  for (const CommandNode& sub : command.subcommands)
    collect(sub, path, nodes);
  path.pop_back();
}

// Whether `arg` names `other` among the options it cannot be used with.
bool lists_conflict(const ArgNode& arg, const ArgNode& other) {
  // An option is named by its long name when it has one, else its short name; this is the same
  // choice describe_arg makes when it fills `conflicts`.
  const std::string& name = other.long_name.empty() ? other.short_name : other.long_name;
  return std::find(arg.conflicts.begin(), arg.conflicts.end(), name) != arg.conflicts.end();
}

}  // namespace

std::vector<CommandAtPath> commands_by_path(const CommandNode& top) {
  std::vector<CommandAtPath> nodes;
  std::vector<std::string> path;
  collect(top, path, nodes);
  return nodes;
}

std::vector<WalkStep> walk_steps(const std::vector<CommandAtPath>& nodes) {
  std::vector<WalkStep> steps;
  for (const CommandAtPath& node : nodes) {
    // For example, path {"fw", "deploy"} gives from "fw deploy", and a subcommand "run" then gives
    // to "fw deploy run".
    const std::string from = utils::text::join_non_empty(node.path, " ");
    for (const CommandNode& sub : node.command->subcommands)
      steps.push_back({from, sub.name, from + " " + sub.name});
    for (const ArgNode& arg : node.command->args) {
      // Flags and positionals consume no following word, so only value-taking options become
      // steps, each with an empty `to`.
      if (arg.positional || !arg.takes_value()) continue;
      for (std::string& word : option_words(arg))
        steps.push_back({from, std::move(word), ""});
    }
  }
  return steps;
}

std::vector<std::string> option_words(const ArgNode& arg) {
  std::vector<std::string> words;
  if (!arg.short_name.empty()) words.push_back("-" + arg.short_name);
  if (!arg.long_name.empty()) words.push_back("--" + arg.long_name);
  return words;
}

std::vector<std::string> excluding_words(const CommandNode& command, const ArgNode& arg) {
  std::vector<std::string> words;
  // A repeatable option stays on offer after its own words appear; a once-only option excludes
  // itself.
  if (!arg.repeatable) words = option_words(arg);
  for (const ArgNode& other : command.args) {
    if (other.positional || &other == &arg) continue;
    // Checked in both directions, so a conflict declared on either option excludes the other.
    if (lists_conflict(arg, other) || lists_conflict(other, arg)) {
      for (std::string& word : option_words(other))
        words.push_back(std::move(word));
    }
  }
  return words;
}

std::string single_quoted_doubling(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    // For example, it's becomes 'it''s'.
    if (c == '\'') out += '\'';
    out += c;
  }
  return out + "'";
}

const ArgNode* first_positional(const CommandNode& command) {
  for (const ArgNode& arg : command.args) {
    if (arg.positional) return &arg;
  }
  return nullptr;
}

}  // namespace fennowick::cli::completion
