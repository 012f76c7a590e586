// Argument builders on CLI11 that fix the forms the command tree uses: a
// flag or single value is given at most once (checked after parsing), a
// count or repeated value may occur any number of times; value lists match
// exactly and are listed in help, errors and completion scripts.
#pragma once

#include <string>
#include <vector>

#include "cli/parser/parser_fwd.hpp"
#include "cli/parser/tree.hpp"

namespace fennowick::cli {

/// Whether each occurrence of a repeated value is split at commas.
enum class Split { none, at_commas };

/// Whether a positional must be given.
enum class Presence { optional, required };

/// Adds a flag (`names` like "-f,--force") that may be given at most once.
CLI::Option* add_flag(CLI::App& app, const std::string& names, const std::string& help);

/// Adds a flag that may be repeated; its count is the number of occurrences.
CLI::Option* add_count(CLI::App& app, const std::string& names, const std::string& help);

/// Adds an option with one value, named `value_name` in help, given at most once.
CLI::Option* add_single_value(CLI::App& app, const std::string& names,
                              const std::string& value_name, const std::string& help,
                              ValueKind kind = ValueKind::text);

/// Adds an option that may occur any number of times, keeping every value.
CLI::Option* add_repeated_value(CLI::App& app, const std::string& names,
                                const std::string& value_name, const std::string& help,
                                ValueKind kind, Split split);

/// Every value of every occurrence of `option` of `app` in command-line
/// order; the values of a comma list are split at every comma, so an empty
/// piece stays an empty value.
std::vector<std::string> option_values(const CLI::App& app, const CLI::Option& option);

/// Adds a positional argument named `value_name` taking one value.
CLI::Option* add_positional(CLI::App& app, const std::string& value_name, const std::string& help,
                            ValueKind kind, Presence presence);

/// Restricts `option` of `app` to `values` (exact, case-sensitive match; for
/// a comma list, each piece); another value fails the parse with a report
/// listing the accepted ones.
void add_value_list(CLI::App& app, CLI::Option& option, std::vector<PossibleValue> values);

/// Adds `-V`/`--version` to the top command: given before any command word
/// it prints `version`; after one it is an unexpected argument.
void add_version_flag(CLI::App& top, const std::string& version);

}  // namespace fennowick::cli
