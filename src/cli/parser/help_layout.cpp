#include "cli/parser/help_layout.hpp"

#include <algorithm>
#include <vector>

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
  if (arg.default_value) first += " [default: " + *arg.default_value + "]";
  if (!arg.values.empty() && !values_have_help(arg)) {
    first += " [possible values: " + joined_value_names(arg) + "]";
  }
  std::vector<std::string> lines{first};
  if (values_have_help(arg)) {
    std::size_t width = 0;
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
  std::string left = arg.short_name.empty() ? "    " : "";
  left += display_arg(arg, ArgNames::all);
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
  for (Section* section : {&commands, &arguments, &options}) {
    if (!section->rows.empty()) sections.push_back(std::move(*section));
  }
  return sections;
}

void append_sections(const std::vector<Section>& sections, std::string& out) {
  std::size_t width = 0;
  for (const Section& section : sections) {
    for (const Row& row : section.rows)
      width = std::max(width, row.left.size());
  }
  const std::string indent(width + 4, ' ');
  for (const Section& section : sections) {
    out += "\n" + section.title + ":\n";
    for (const Row& row : section.rows) {
      out += "  " + row.left;
      for (std::size_t i = 0; i < row.lines.size(); ++i) {
        if (i == 0) {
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

// Each argument as " <NAME>": appended in two steps, since g++ 12 at -O3
// warns falsely (-Wrestrict) on `" " + text` once this is inlined.
void append_arg(std::string& tail, const ArgNode& arg) {
  tail += ' ';
  tail += display_arg(arg, ArgNames::preferred);
}

std::string usage_tail(const CommandNode& command) {
  std::string tail;
  bool has_options = std::any_of(command.args.begin(), command.args.end(),
                                 [](const ArgNode& arg) { return !arg.positional; });
  if (has_options) tail += " [OPTIONS]";
  for (const ArgNode& arg : command.args) {
    if (!arg.positional && arg.required) append_arg(tail, arg);
  }
  for (const ArgNode& arg : command.args) {
    if (arg.positional) append_arg(tail, arg);
  }
  if (!command.subcommands.empty())
    tail += command.subcommand_required ? " <COMMAND>" : " [COMMAND]";
  return tail;
}

}  // namespace

std::string help_layout(const CommandNode& command, const std::string& path) {
  std::string out;
  if (!command.about.empty()) out += command.about + "\n\n";
  out += usage_text(command, path) + "\n";
  append_sections(sections_of(command), out);
  return out;
}

std::string usage_text(const CommandNode& command, const std::string& path) {
  return "Usage: " + path + usage_tail(command);
}

}  // namespace fennowick::cli
