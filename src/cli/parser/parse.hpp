// Runs CLI11 on a command line and turns every way it can end other than a
// parsed command into one report: help and version on standard output with
// status 0, errors on standard error with status 2, each error with the
// usage line and, for a mistyped name, a "did you mean" tip.
#pragma once

#include <optional>

#include "cli/parser/parse_report.hpp"
#include "cli/parser/parser_fwd.hpp"

namespace fennowick::cli {

/// Parses `argv` with the tree `top`. Empty when it names something to run;
/// otherwise the report to print: a help request (also the `help` command)
/// or version request (status 0), `skills`/`commands` with nothing after
/// them (that command's help, status 2), or a parse error (status 2).
std::optional<ParseReport> parse_arguments(CLI::App& top, int argc, const char* const* argv);

}  // namespace fennowick::cli
