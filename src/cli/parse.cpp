/*
 * Checks the raw words for shapes CLI11 would wrongly accept, runs CLI11, and turns help, version
 * and every parse failure into one ParseReport. After any ending of the parse, leftover words and
 * repeated single-use options are reported before CLI11's own exception is looked at. Error texts
 * are rebuilt from the command tree: the deepest selected command supplies the usage line, and
 * closest_match supplies tips for mistyped subcommands and long options. The `help` subcommand is
 * answered only after a parse that succeeds, by walking its COMMAND words down from the command
 * that owns it.
 */
#include "cli/parse.hpp"

#include <string_view>
#include <vector>

#include <CLI/App.hpp>

#include "cli/arg_notes.hpp"
#include "cli/describe.hpp"
#include "cli/help.hpp"
#include "cli/parse_errors.hpp"
#include "cli/suggest.hpp"
#include "utils/text.hpp"

namespace fennowick::cli {
namespace {

using utils::logs::Stream;

// The exit status of every error report; help and version reports use 0.
constexpr int ERROR_STATUS = 2;

// Every error report has this layout: the message, then the tip after a blank line when `tip` is
// not empty, then the usage of `context` and a pointer to --help.
ParseReport report(const CLI::App& context, const std::string& message,
                   const std::string& tip = {}) {
  std::string text = "error: " + message + "\n";
  if (!tip.empty()) text += "\n  tip: " + tip + "\n";
  text += "\n" + usage_line(context) + "\n\nFor more information, try '--help'.\n";
  return {ERROR_STATUS, Stream::err, std::move(text)};
}

// The always-true filter makes get_subcommands list every declared subcommand; without a filter it
// lists only the ones the parse selected, which is what missing_action relies on.
std::vector<std::string> subcommand_names(const CLI::App& app) {
  std::vector<std::string> names;
  for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; })) {
    names.push_back(sub->get_name());
  }
  return names;
}

std::string joined_names(const std::vector<std::string>& names) {
  return utils::text::join(names, ", ");
}

// The tip is added only when closest_match returns a name among the direct subcommands of
// `context`; otherwise the report has no tip paragraph.
ParseReport unrecognized_subcommand(const CLI::App& context, const std::string& word) {
  std::string tip;
  if (auto match = closest_match(word, subcommand_names(context))) {
    tip = "a similar subcommand exists: '" + *match + "'";
  }
  return report(context, "unrecognized subcommand '" + word + "'", tip);
}

ParseReport unexpected_argument(const CLI::App& context, const std::string& word) {
  // The name lies between the dashes and any '=': '--forse=1' gives 'forse'. Without '=', find
  // returns npos, and substr then takes the rest of the word. Only the long names declared at this
  // level of `context` are candidates.
  if (word.rfind("--", 0) == 0) {
    const std::string name = word.substr(2, word.find('=') - 2);
    std::vector<std::string> long_names;
    for (const ArgNode& arg : describe(context, Depth::this_level).args) {
      if (!arg.long_name.empty()) long_names.push_back(arg.long_name);
    }
    std::string tip;
    if (auto match = closest_match(name, long_names)) {
      tip = "a similar argument exists: '--" + *match + "'";
    }
    return report(context, "unexpected argument '" + word + "' found", tip);
  }
  // A word not starting with '-', or a single character such as '-', counts as positional. Where
  // `context` has subcommands, such a word is reported as an unrecognized subcommand, with its
  // tip.
  const bool positional = word.size() < 2 || word[0] != '-';
  if (positional && !subcommand_names(context).empty()) {
    return unrecognized_subcommand(context, word);
  }
  return report(context, "unexpected argument '" + word + "' found");
}

// remaining(true) also collects the words left over in subcommands. '--' separators are skipped,
// and the first other word is reported against the deepest selected command.
std::optional<ParseReport> leftover_report(const CLI::App& top) {
  for (const std::string& word : top.remaining(true)) {
    if (word != "--") return unexpected_argument(selected_command(top), word);
  }
  return std::nullopt;
}

// Every option on the path to the selected command is checked, so a repeated global flag such as
// '-q -q' is caught as well. Counts and repeated values use TakeAll and pass this check.
std::optional<ParseReport> duplicate_report(const CLI::App& top) {
  const CLI::App& context = selected_command(top);
  for (const CLI::App* app : command_path(context)) {
    for (const CLI::Option* option : app->get_options()) {
      if (option->count() > 1 && !is_repeatable(*option)) {
        const std::string name = display_arg(describe_arg(*app, *option), ArgNames::preferred);
        return report(context, "the argument '" + name + "' cannot be used multiple times");
      }
    }
  }
  return std::nullopt;
}

// Leftover words are checked before duplicates; parse_arguments runs this before every other
// report on each exit path.
std::optional<ParseReport> early_report(const CLI::App& top) {
  if (auto leftover = leftover_report(top)) return leftover;
  return duplicate_report(top);
}

// Without a filter, get_subcommands lists only the subcommands the parse selected, so this is true
// for a command that needs an action and got none.
bool missing_action(const CLI::App& app) {
  return app.get_require_subcommand_min() > 0 && app.get_subcommands().empty();
}

// The option named `name` (as CLI11 names it in its messages) on the path
// down to `context`, or null.
const CLI::Option* find_option(const CLI::App& context, const std::string& name) {
  // The name is tried as given, then with '--' and with '-' prepended, because CLI11's messages
  // may name an option without its dashes. The first match along command_path is returned.
  for (const CLI::App* app : command_path(context)) {
    for (const std::string& candidate : {name, "--" + name, "-" + name}) {
      if (const CLI::Option* option = app->get_option_no_throw(candidate)) return option;
    }
  }
  return nullptr;
}

std::string arg_display(const CLI::App& context, const CLI::Option& option) {
  return display_arg(describe_arg(context, option), ArgNames::preferred);
}

std::string missing_value_message(const CLI::App& context, const CLI::Option& option) {
  return "a value is required for '" + arg_display(context, option) + "' but none was supplied";
}

// A missing action lists the subcommands to choose from. Otherwise every required option of
// `context` itself that was not given is listed, one per line. When nothing is found, the result
// is empty and error_message keeps CLI11's text.
std::optional<std::string> required_message(const CLI::App& context) {
  if (missing_action(context)) {
    return "'" + command_path_text(context) + "' requires a subcommand but one was not provided\n" +
           "  [subcommands: " + joined_names(subcommand_names(context)) + "]";
  }
  std::string missing;
  for (const CLI::Option* option : context.get_options()) {
    if (option->get_required() && option->count() == 0) {
      missing += "\n  " + arg_display(context, *option);
    }
  }
  if (missing.empty()) return std::nullopt;
  return "the following required arguments were not provided:" + missing;
}

// Returns the first pair of given options in which one excludes the other, such as '--json --edit'
// on `config`. The result is empty when no such pair is set.
std::optional<std::string> conflict_message(const CLI::App& context) {
  for (const CLI::App* app : command_path(context)) {
    for (const CLI::Option* option : app->get_options()) {
      if (option->count() == 0) continue;
      for (const CLI::Option* other : option->get_excludes()) {
        if (other->count() == 0) continue;
        return "the argument '" + arg_display(context, *option) + "' cannot be used with '" +
               arg_display(context, *other) + "'";
      }
    }
  }
  return std::nullopt;
}

bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// CLI11 words a missing value as "{name}: {n} required {type} missing" and a
// value given to a flag as "{name} was given a disallowed flag override".
std::optional<std::string> mismatch_message(const CLI::App& context, const std::string& what) {
  // The option's name is the text before the suffix. An unknown name returns empty, which keeps
  // CLI11's own wording.
  constexpr std::string_view FLAG_VALUE = " was given a disallowed flag override";
  if (ends_with(what, FLAG_VALUE)) {
    const CLI::Option* option =
        find_option(context, what.substr(0, what.size() - FLAG_VALUE.size()));
    if (option == nullptr) return std::nullopt;
    return "unexpected value for '" + arg_display(context, *option) + "': it takes no value";
  }
  // For a missing value, the name ends at the first ':'.
  if (ends_with(what, " missing")) {
    const CLI::Option* option = find_option(context, what.substr(0, what.find(':')));
    if (option == nullptr) return std::nullopt;
    return missing_value_message(context, *option);
  }
  return std::nullopt;
}

// The rewording is chosen by the concrete CLI11 error type. Any other type, or a rewording that
// returns empty, falls back to what().
std::string error_message(const CLI::App& context, const CLI::ParseError& error) {
  std::optional<std::string> message;
  if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr) {
    message = required_message(context);
  } else if (dynamic_cast<const CLI::ExcludesError*>(&error) != nullptr) {
    message = conflict_message(context);
  } else if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr) {
    message = mismatch_message(context, error.what());
  }
  return message.value_or(error.what());
}

// Finds a declared subcommand of `app` by exact name; null when none matches.
const CLI::App* named_subcommand(const CLI::App& app, const std::string& name) {
  for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; })) {
    if (sub->get_name() == name) return sub;
  }
  return nullptr;
}

// The `help [COMMAND]...` command: the help of the named command.
std::optional<ParseReport> help_command_report(const CLI::App& top) {
  // Applies only when the deepest selected command is a `help` that has a parent. Each level's
  // `help` starts from the command that owns it.
  const CLI::App& selected = selected_command(top);
  if (selected.get_name() != HELP_COMMAND || selected.get_parent() == nullptr) return std::nullopt;
  const CLI::App* target = selected.get_parent();
  // Each COMMAND word goes one level down: 'help skills new' moves from the top to `skills`, then
  // to `new`. An unknown word gives the unrecognized-subcommand report of the level reached. With
  // no words, the owner's own help page is returned.
  for (const std::string& word : selected.get_option("COMMAND")->results()) {
    const CLI::App* next = named_subcommand(*target, word);
    if (next == nullptr) return unrecognized_subcommand(*target, word);
    target = next;
  }
  return ParseReport{0, Stream::out, help_page(*target)};
}

bool takes_value(const CLI::Option* option) {
  // Positionals are never named by a dash word, and flags expect at most zero values, so neither
  // can wait for the next word.
  return option != nullptr && !option->get_positional() && option->get_expected_max() > 0;
}

// The option whose value would be the word after `word`, when `word` names
// one without an attached value ("--env", "-d", "-fd"); else null.
const CLI::Option* option_awaiting_value(const CLI::App& context, std::string_view word) {
  if (word.starts_with("--")) {
    // A long option with '=' already carries its value.
    if (word.find('=') != std::string_view::npos) return nullptr;
    const CLI::Option* option = find_option(context, std::string(word));
    return takes_value(option) ? option : nullptr;
  }
  // A short cluster is read letter by letter, skipping flags. The first letter that takes a value
  // ends the scan. It waits for the next word only when it is the last letter, as in '-fd'; in
  // '-dtext' it carries 'text'. An unknown letter gives null.
  if (word.size() < 2 || word[0] != '-') return nullptr;
  for (std::size_t at = 1; at < word.size(); ++at) {
    const CLI::Option* option = find_option(context, std::string("-") + word[at]);
    if (option == nullptr) return nullptr;
    // The rest of the word, when there is any, is the value.
    if (takes_value(option)) return at + 1 == word.size() ? option : nullptr;
  }
  return nullptr;
}

bool is_option_word(std::string_view word) {
  // A lone '-' is not an option word.
  return word.size() > 1 && word[0] == '-';
}

bool has_positionals(const CLI::App& app) {
  const auto positionals =
      app.get_options([](const CLI::Option* option) { return option->get_positional(); });
  return !positionals.empty();
}

// What CLI11 gets wrong about the shape of a command line: it takes the word
// after an option as the option's value even when that word is an option
// itself (a value that begins with '-' is given attached: "--description=-x"),
// and it drops the words after "--" where no positional can take them.
std::optional<ParseReport> shape_report(const CLI::App& top, int argc, const char* const* argv) {
  // Walks argv alongside the tree and moves into each named subcommand, so options are looked up
  // where they apply. A word consumed as a value is skipped, so a value equal to a command name
  // does not switch the context.
  const CLI::App* context = &top;
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    // The words after the first '--' are left to CLI11. The one exception is when the current
    // command has no positional to take them; then the first of them is reported here.
    if (word == "--") {
      if (i + 1 < argc && !has_positionals(*context)) {
        return report(*context, "unexpected argument '" + std::string(argv[i + 1]) + "' found");
      }
      return std::nullopt;
    }
    // In 'skills new x -d --force', '-d' waits for a value and '--force' follows. The value is
    // reported missing here; otherwise CLI11 would take '--force' as the description.
    if (const CLI::Option* option = option_awaiting_value(*context, word)) {
      if (i + 1 < argc && is_option_word(argv[i + 1])) {
        return report(*context, missing_value_message(*context, *option));
      }
      ++i;
    } else if (!is_option_word(word)) {
      if (const CLI::App* sub = named_subcommand(*context, std::string(word))) context = sub;
    }
  }
  return std::nullopt;
}

}  // namespace

// The shape check runs before CLI11 because CLI11 would accept those lines. Each exit path,
// including help and version, runs early_report first, so a stray word or a repeated option is
// reported instead of what CLI11 ended with.
std::optional<ParseReport> parse_arguments(CLI::App& top, int argc, const char* const* argv) {
  if (auto shape = shape_report(top, argc, argv)) return shape;
  try {
    top.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    if (auto early = early_report(top)) return early;
    return ParseReport{0, Stream::out, help_page(selected_command(top))};
  } catch (const CLI::CallForVersion& version) {
    if (auto early = early_report(top)) return early;
    return ParseReport{0, Stream::out, std::string(version.what()) + "\n"};
  } catch (const CLI::ParseError& error) {
    if (auto early = early_report(top)) return early;
    // Comparing the last word with the command's name separates a bare 'skills' from, say, 'skills
    // --cwd x', which gets the ordinary missing-subcommand error.
    const CLI::App& selected = selected_command(top);
    // A bare `skills` or `commands` shows what could follow it.
    if (missing_action(selected) && argc > 1 && argv[argc - 1] == selected.get_name()) {
      return ParseReport{ERROR_STATUS, Stream::err, help_page(selected)};
    }
    return error_report(top, error);
  }
  // After a successful parse, only the `help` command still yields a report. An empty result means
  // the command is to be run.
  if (auto early = early_report(top)) return early;
  return help_command_report(top);
}

ParseReport error_report(const CLI::App& top, const CLI::ParseError& error) {
  const CLI::App& context = selected_command(top);
  // An UnexpectedArgument, such as '--version' after a command word, is reported like a leftover
  // word: it gets the subcommand or argument tip.
  if (const auto* unexpected = dynamic_cast<const UnexpectedArgument*>(&error)) {
    return unexpected_argument(context, unexpected->word());
  }
  return report(context, error_message(context, error));
}

}  // namespace fennowick::cli
