// The reports of a parse that ends other than in a command to run: what is
// printed and the exit status. An error reads "error: ...", with a "did you
// mean" tip for a mistyped name, the usage line of the command it concerns
// and a pointer to `--help`.
#pragma once

#include <optional>
#include <string>

#include "cli/parser/parser_fwd.hpp"
#include "utils/logs.hpp"

namespace fennowick::cli {

/// The exit status of every argument error.
inline constexpr int PARSE_ERROR_STATUS = 2;

/// What the parser prints instead of running a command, and the exit status.
struct ParseReport {
  int status = 0;
  utils::logs::Stream stream = utils::logs::Stream::out;
  std::string text;
  bool operator==(const ParseReport&) const = default;
};

/// The status-2 report of `message` (and `tip`, when not empty) with the
/// usage of `context`.
ParseReport argument_error(const CLI::App& context, const std::string& message,
                           const std::string& tip = {});

/// The report of the word `word`, as typed, that `context` does not accept, with the most
/// similar option or subcommand as tip.
ParseReport unexpected_argument(const CLI::App& context, const std::string& word);

/// The report of `word` where `context` expects one of its subcommands, with
/// the most similar subcommand as tip.
ParseReport unrecognized_subcommand(const CLI::App& context, const std::string& word);

/// The report of what the parser of `top` left over (a word no argument
/// took) or of a flag or single value given twice; empty when neither.
std::optional<ParseReport> early_report(const CLI::App& top);

/// Whether `app` requires a subcommand and none was given.
bool missing_action(const CLI::App& app);

/// The option named `name` (as CLI11 names it in its messages, with or
/// without dashes) on the path from the top down to `context`, or null.
const CLI::Option* find_option(const CLI::App& context, const std::string& name);

/// "unexpected value for '--name': it takes no value", for the flag `name` as typed.
std::string flag_value_message(const std::string& name);

/// "a value is required for '--name <NAME>' but none was supplied".
std::string missing_value_message(const CLI::App& context, const CLI::Option& option);

/// The status-2 report of `error`, with the usage of the deepest command
/// the parser selected in `top`.
ParseReport error_report(const CLI::App& top, const CLI::ParseError& error);

}  // namespace fennowick::cli
