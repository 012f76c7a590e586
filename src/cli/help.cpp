/*
 * Builds help and usage text for CLI11 apps. describe turns an app into a command node. The node's
 * subcommands and args become Commands, Arguments and Options sections of rows, each with a name
 * column and description lines. The sections are laid out with one name-column width shared across
 * all of them. install_help makes HelpFormatter the app's formatter. help_page and usage_line
 * share the same usage tail.
 */
#include "cli/help.hpp"

#include <algorithm>
#include <memory>
#include <vector>

#include <CLI/App.hpp>

#include "cli/describe.hpp"
#include "utils/text.hpp"

namespace fennowick::cli {
namespace {

// One entry of a help section: the name column and its description lines.
struct Row {
  std::string left;
  std::vector<std::string> lines;
};

struct Section {
  std::string title;
  std::vector<Row> rows;
};

std::string joined_value_names(const ArgNode& arg) {
  return utils::text::join(arg.values, ", ", &PossibleValue::name);
}

bool values_have_help(const ArgNode& arg) {
  return std::any_of(arg.values.begin(), arg.values.end(),
                     [](const PossibleValue& value) { return !value.help.empty(); });
}

std::vector<std::string> description_lines(const ArgNode& arg) {
  std::string first = arg.help;
  // Possible values go inline only when none has its own help. Otherwise they get a list below.
  if (arg.default_value) first += " [default: " + *arg.default_value + "]";
  if (!arg.values.empty() && !values_have_help(arg)) {
    first += " [possible values: " + joined_value_names(arg) + "]";
  }
  std::vector<std::string> lines{first};
  if (values_have_help(arg)) {
    std::size_t width = 0;
    // The value list is aligned on the longest name. For names "a" and "long" (width 4), "- a:"
    // gets 4 spaces and "- long:" gets 1 before the help.
    for (const PossibleValue& value : arg.values)
      width = std::max(width, value.name.size());
    lines.emplace_back("Possible values:");
    for (const PossibleValue& value : arg.values) {
      std::string line = "- " + value.name + ":";
      line.append(width - value.name.size() + 1, ' ');
      lines.push_back(line + value.help);
    }
  }
  return lines;
}

std::string option_column(const ArgNode& arg) {
  // Four spaces of padding stand in for a missing short name.
  std::string left = arg.short_name.empty() ? "    " : "";
  left += display_arg(arg, ArgNames::all);
  // "..." marks repeatable flags only. An option that takes a value gets no dots.
  if (arg.repeatable && !arg.takes_value()) left += "...";
  return left;
}

std::vector<Section> sections_of(const CommandNode& command) {
  Section commands{"Commands", {}};
  for (const CommandNode& sub : command.subcommands)
    commands.rows.push_back({sub.name, {sub.about}});
  Section arguments{"Arguments", {}};
  Section options{"Options", {}};
  for (const ArgNode& arg : command.args) {
    if (arg.positional) {
      arguments.rows.push_back({display_arg(arg, ArgNames::all), description_lines(arg)});
    } else {
      options.rows.push_back({option_column(arg), description_lines(arg)});
    }
  }
  std::vector<Section> sections;
  // Sections come in the order Commands, Arguments, Options, and empty ones are dropped.
  for (Section* section : {&commands, &arguments, &options}) {
    if (!section->rows.empty()) sections.push_back(std::move(*section));
  }
  return sections;
}

void append_sections(const std::vector<Section>& sections, std::string& out) {
  // One width across all sections, so descriptions line up in every section.
  std::size_t width = 0;
  for (const Section& section : sections) {
    for (const Row& row : section.rows)
      width = std::max(width, row.left.size());
  }
  // Two leading spaces plus the width plus a two-space gap. With width 10, row "-v" is padded with
  // 10 spaces and continuation lines are indented 14.
  const std::string indent(width + 4, ' ');
  for (const Section& section : sections) {
    out += "\n" + section.title + ":\n";
    for (const Row& row : section.rows) {
      out += "  " + row.left;
      for (std::size_t i = 0; i < row.lines.size(); ++i) {
        if (i == 0) {
          // The first description line goes on the name's own line, after padding.
          out.append(width - row.left.size() + 2, ' ');
        } else {
          out += '\n';
          out += indent;
        }
        out += row.lines[i];
      }
      out += '\n';
    }
  }
}

std::string usage_tail(const CommandNode& command) {
  std::string tail;
  // Usage lists [OPTIONS] first, then required options, then positionals, then the subcommand
  // slot.
  bool has_options = std::any_of(command.args.begin(), command.args.end(),
                                 [](const ArgNode& arg) { return !arg.positional; });
  if (has_options) tail += " [OPTIONS]";
  for (const ArgNode& arg : command.args) {
    if (!arg.positional && arg.required) tail += " " + display_arg(arg, ArgNames::preferred);
  }
  for (const ArgNode& arg : command.args) {
    if (arg.positional) tail += " " + display_arg(arg, ArgNames::preferred);
  }
  if (!command.subcommands.empty())
    tail += command.subcommand_required ? " <COMMAND>" : " [COMMAND]";
  return tail;
}

}  // namespace

std::string HelpFormatter::make_help(const CLI::App* app, std::string name,
                                     CLI::AppFormatMode /*mode*/) const {
  CommandNode command = describe(*app, Depth::this_level);
  std::string out;
  if (!command.about.empty()) out += command.about + "\n\n";
  out += "Usage: " + name + usage_tail(command) + "\n";
  append_sections(sections_of(command), out);
  return out;
}

void install_help(CLI::App& top) {
  top.formatter(std::make_shared<HelpFormatter>());
  // Replaces CLI11's own help flag with the "Print help" text.
  top.set_help_flag("-h,--help", "Print help");
}

std::string help_page(const CLI::App& app) {
  // Uses whatever formatter the app holds, so this layout needs install_help to have run on the
  // app or one of its parents.
  return app.get_formatter()->make_help(&app, command_path_text(app), CLI::AppFormatMode::Normal);
}

std::string usage_line(const CLI::App& app) {
  // The same usage line as the top of make_help, without the about text or sections.
  return "Usage: " + command_path_text(app) + usage_tail(describe(app, Depth::this_level));
}

}  // namespace fennowick::cli
