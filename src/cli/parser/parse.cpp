/*
 * Runs CLI11 on a command line and maps every ending other than a command to run onto a
 * ParseReport. The words first pass through shaped_words, which may refuse the line outright. The
 * surviving words are parsed, and each CLI11 exception becomes help, version or an error report.
 * On every path early_report is consulted first, so leftover words and repeated options take
 * priority over whatever CLI11 raised.
 */
#include "cli/parser/parse.hpp"

#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <CLI/App.hpp>

#include "cli/parser/describe.hpp"
#include "cli/parser/help.hpp"
#include "cli/parser/shape.hpp"

namespace fennowick::cli {
namespace {

using utils::logs::Stream;

// The `help [COMMAND]...` command: the help of the named command.
std::optional<ParseReport> help_command_report(const CLI::App& top) {
  const CLI::App& selected = selected_command(top);
  // Only a `help` that has a parent counts, and the walk starts from that parent: `help skills
  // new` resolves skills, then new under it.
  if (selected.get_name() != HELP_COMMAND || selected.get_parent() == nullptr) return std::nullopt;
  const CLI::App* target = selected.get_parent();
  for (const std::string& word : selected.get_option("COMMAND")->results()) {
    const CLI::App* next = named_subcommand(*target, word);
    // The first word naming no subcommand ends the walk with an unrecognized-subcommand report.
    if (next == nullptr) return unrecognized_subcommand(*target, word);
    target = next;
  }
  return ParseReport{0, Stream::out, help_page(*target)};
}

}  // namespace

std::optional<ParseReport> parse_arguments(CLI::App& top, int argc, const char* const* argv) {
  std::variant<Words, ParseReport> shaped = shaped_words(top, argc, argv);
  if (auto* report = std::get_if<ParseReport>(&shaped)) return std::move(*report);
  Words& words = std::get<Words>(shaped);
  // The pointers borrow from `words`, which must stay alive and unchanged until top.parse returns.
  std::vector<const char*> pointers;
  for (const std::string& word : words)
    pointers.push_back(word.c_str());
  argc = static_cast<int>(pointers.size());
  argv = pointers.data();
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
    const CLI::App& selected = selected_command(top);
    // A bare `skills` or `commands` shows what could follow it.
    if (missing_action(selected) && argc > 1 && argv[argc - 1] == selected.get_name()) {
      return ParseReport{PARSE_ERROR_STATUS, Stream::err, help_page(selected)};
    }
    return error_report(top, error);
  }
  // Checked after a successful parse as well, so leftover words or repeated single options are
  // still reported.
  if (auto early = early_report(top)) return early;
  return help_command_report(top);
}

}  // namespace fennowick::cli
