// Help pages of a command tree: a CLI11 formatter that describes a command
// (the top command's global options included) and lays it out as
// `cli/help_layout` does; plus the `help` command.
#pragma once

#include <string>
#include <string_view>

#include "cli/parser/arg_notes.hpp"

namespace fennowick::cli {

/// The name of the help command every command with subcommands has.
inline constexpr std::string_view HELP_COMMAND = "help";

/// The formatter of a command tree: help layout plus argument notes.
class HelpFormatter : public NotedFormatter {
 public:
  /// The help page of `app`, whose command path is `name`.
  std::string make_help(const CLI::App* app, std::string name,
                        CLI::AppFormatMode mode) const override;
};

/// Installs a `HelpFormatter` and the `-h`/`--help` flag on the top command;
/// call it before adding options and subcommands.
void install_help(CLI::App& top);

/// The help page of `app`, usage line with the full command path.
std::string help_page(const CLI::App& app);

/// "Usage: fennowick deploy [OPTIONS] [PATH]" for `app`, without a line break.
std::string usage_line(const CLI::App& app);

}  // namespace fennowick::cli
