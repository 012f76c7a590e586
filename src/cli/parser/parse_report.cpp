/*
 * Builds the text and exit status of a parse that ends in an error rather than a command to run.
 * Every error report passes through argument_error, which prints the message, an optional tip, the
 * usage line of the command concerned and a pointer to --help. error_report chooses the message by
 * the error's dynamic type. This program's own UnexpectedArgument and ArgumentError carry their
 * text and tip as they are. CLI11's RequiredError, ExcludesError and ArgumentMismatch are reworded
 * by inspecting the parsed tree, with CLI11's own text as the fallback.
 */
#include "cli/parser/parse_report.hpp"

#include <string_view>
#include <vector>

#include <CLI/App.hpp>

#include "cli/parser/arg_notes.hpp"
#include "cli/parser/describe.hpp"
#include "cli/parser/help.hpp"
#include "cli/parser/parse_errors.hpp"
#include "cli/parser/suggest.hpp"
#include "utils/text.hpp"

namespace fennowick::cli {
namespace {

using utils::logs::Stream;

// The accept-all filter makes CLI11 list every defined subcommand; get_subcommands() with no
// argument would list only the chosen ones.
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

std::optional<ParseReport> leftover_report(const CLI::App& top) {
  // remaining(true) also gathers leftovers of subcommands; a bare "--" separator is skipped, and
  // only the first other word is reported.
  for (const std::string& word : top.remaining(true)) {
    if (word != "--") return unexpected_argument(selected_command(top), word);
  }
  return std::nullopt;
}

std::optional<ParseReport> duplicate_report(const CLI::App& top) {
  const CLI::App& context = selected_command(top);
  // Searches every command from the top down to context and reports the first offending option in
  // that order.
  for (const CLI::App* app : command_path(context)) {
    for (const CLI::Option* option : app->get_options()) {
      // For example `--force --force` on an option that is_repeatable rejects.
      if (option->count() > 1 && !is_repeatable(*option)) {
        const std::string name = display_arg(describe_arg(*app, *option), ArgNames::preferred);
        return argument_error(context, "the argument '" + name + "' cannot be used multiple times");
      }
    }
  }
  return std::nullopt;
}

std::string arg_display(const CLI::App& context, const CLI::Option& option) {
  return display_arg(describe_arg(context, option), ArgNames::preferred);
}

std::optional<std::string> required_message(const CLI::App& context) {
  // A missing subcommand is reported before any missing required arguments of the same command.
  if (missing_action(context)) {
    return "'" + command_path_text(context) + "' requires a subcommand but one was not provided\n" +
           "  [subcommands: " + joined_names(subcommand_names(context)) + "]";
  }
  std::string missing;
  for (const CLI::Option* option : context.get_options()) {
    // Every required option with no occurrence is listed, one per indented line.
    if (option->get_required() && option->count() == 0) {
      missing += "\n  " + arg_display(context, *option);
    }
  }
  // Empty when no required option of context is missing, which lets error_message fall back to
  // CLI11's wording.
  if (missing.empty()) return std::nullopt;
  return "the following required arguments were not provided:" + missing;
}

std::optional<std::string> conflict_message(const CLI::App& context) {
  for (const CLI::App* app : command_path(context)) {
    for (const CLI::Option* option : app->get_options()) {
      if (option->count() == 0) continue;
      // Only a pair where both sides were given counts; the first such pair found on the path is
      // reported.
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
  constexpr std::string_view FLAG_VALUE = " was given a disallowed flag override";
  if (ends_with(what, FLAG_VALUE)) {
    // The option name is the text before the suffix, so "--force was given a disallowed flag
    // override" looks up "--force".
    const CLI::Option* option =
        find_option(context, what.substr(0, what.size() - FLAG_VALUE.size()));
    if (option == nullptr) return std::nullopt;
    return flag_value_message(arg_display(context, *option));
  }
  if (ends_with(what, " missing")) {
    // The name is the text before the first colon; if the option is not found, CLI11's message
    // stands.
    const CLI::Option* option = find_option(context, what.substr(0, what.find(':')));
    if (option == nullptr) return std::nullopt;
    return missing_value_message(context, *option);
  }
  return std::nullopt;
}

std::string error_message(const CLI::App& context, const CLI::ParseError& error) {
  std::optional<std::string> message;
  if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr) {
    message = required_message(context);
  } else if (dynamic_cast<const CLI::ExcludesError*>(&error) != nullptr) {
    message = conflict_message(context);
  } else if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr) {
    message = mismatch_message(context, error.what());
  }
  // Any other error type, or a rewording that found nothing, keeps CLI11's own message.
  return message.value_or(error.what());
}

}  // namespace

ParseReport argument_error(const CLI::App& context, const std::string& message,
                           const std::string& tip) {
  std::string text = "error: " + message + "\n";
  if (!tip.empty()) text += "\n  tip: " + tip + "\n";
  text += "\n" + usage_line(context) + "\n\nFor more information, try '--help'.\n";
  return {PARSE_ERROR_STATUS, Stream::err, std::move(text)};
}

ParseReport unexpected_argument(const CLI::App& context, const std::string& word) {
  // The name lies between the dashes and any "="; with no "=", find returns npos and substr clamps
  // the count to the rest of the word. For "--forse=1" the name is "forse", and a long name
  // "force" would score about 0.87, above the 0.7 threshold.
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
    return argument_error(context, "unexpected argument '" + word + "' found", tip);
  }
  // A single character or a word not starting with "-" counts as positional, so a lone "-" does
  // too.
  const bool positional = word.size() < 2 || word[0] != '-';
  // Where context has subcommands, a stray positional is treated as a mistyped subcommand name.
  if (positional && !subcommand_names(context).empty()) {
    return unrecognized_subcommand(context, word);
  }
  return argument_error(context, "unexpected argument '" + word + "' found");
}

ParseReport unrecognized_subcommand(const CLI::App& context, const std::string& word) {
  std::string tip;
  // closest_match skips a candidate equal to the word and returns nothing when no candidate clears
  // its threshold, so the tip is then left empty.
  if (auto match = closest_match(word, subcommand_names(context))) {
    tip = "a similar subcommand exists: '" + *match + "'";
  }
  return argument_error(context, "unrecognized subcommand '" + word + "'", tip);
}

std::optional<ParseReport> early_report(const CLI::App& top) {
  // When both occur, leftover words are reported ahead of repeated options.
  if (auto leftover = leftover_report(top)) return leftover;
  return duplicate_report(top);
}

bool missing_action(const CLI::App& app) {
  // Without a filter, get_subcommands() lists only the subcommands the parse selected.
  return app.get_require_subcommand_min() > 0 && app.get_subcommands().empty();
}

const CLI::Option* find_option(const CLI::App& context, const std::string& name) {
  for (const CLI::App* app : command_path(context)) {
    // CLI11 names options in its messages with or without dashes, so the bare name, then with two
    // dashes, then with one, is tried on each command from the top down; the first hit wins.
    for (const std::string& candidate : {name, "--" + name, "-" + name}) {
      if (const CLI::Option* option = app->get_option_no_throw(candidate)) return option;
    }
  }
  return nullptr;
}

std::string flag_value_message(const std::string& name) {
  return "unexpected value for '" + name + "': it takes no value";
}

std::string missing_value_message(const CLI::App& context, const CLI::Option& option) {
  return "a value is required for '" + arg_display(context, option) + "' but none was supplied";
}

ParseReport error_report(const CLI::App& top, const CLI::ParseError& error) {
  const CLI::App& context = selected_command(top);
  // These error types already carry their exact message and tip, so they bypass the rewording in
  // error_message.
  if (const auto* unexpected = dynamic_cast<const UnexpectedArgument*>(&error)) {
    return unexpected_argument(context, unexpected->word());
  }
  if (const auto* argument = dynamic_cast<const ArgumentError*>(&error)) {
    return argument_error(context, argument->what(), argument->tip());
  }
  return argument_error(context, error_message(context, error));
}

}  // namespace fennowick::cli
