// Runs CLI11 on a command line and turns every way it can end other than a
// parsed command into one report: help and version on standard output with
// status 0, errors on standard error with status 2, each error with the
// usage line and, for a mistyped name, a "did you mean" tip.
#pragma once

#include <optional>
#include <string>

#include "cli/parser_fwd.hpp"
#include "utils/logs.hpp"

namespace fennowick::cli {

/// What the parser prints instead of running a command, and the exit status.
struct ParseReport {
  int status = 0;
  utils::logs::Stream stream = utils::logs::Stream::out;
  std::string text;
  bool operator==(const ParseReport&) const = default;
};

/// Parses `argv` with the tree `top`. Empty when it names something to run;
/// otherwise the report to print: a help request (also the `help` command)
/// or version request (status 0), `skills`/`commands` with nothing after
/// them (that command's help, status 2), or a parse error (status 2).
std::optional<ParseReport> parse_arguments(CLI::App& top, int argc, const char* const* argv);

/// The status-2 report of `error`, with the usage of the deepest command
/// the parser selected in `top`.
ParseReport error_report(const CLI::App& top, const CLI::ParseError& error);

}  // namespace fennowick::cli
