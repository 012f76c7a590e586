#include "cli/parser/help_layout.hpp"

#include <algorithm>
#include <string_view>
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

// Where the names would take more than half the width, each description goes on the lines
// after its name instead, indented this far.
constexpr std::size_t NEXT_LINE_INDENT = 10;
// The further lines of a long usage line start under the text after "Usage: ".
constexpr std::size_t USAGE_INDENT = 7;

// The tokens of `text`: each word with the blanks before it, so that a line keeps the spacing
// of its text (the aligned value help) wherever it is not broken.
struct Token {
  std::string_view blanks;
  std::string_view word;
};

std::vector<Token> tokens_of(std::string_view text) {
  std::vector<Token> tokens;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t start = std::min(text.find_first_not_of(' ', at), text.size());
    const std::size_t end = std::min(text.find(' ', start), text.size());
    if (start < end)
      tokens.push_back({text.substr(at, start - at), text.substr(start, end - start)});
    at = end;
  }
  return tokens;
}

// `text` filled into lines of at most `width` characters, broken only between words; a word
// longer than the width stands alone on its line.
std::vector<std::string> wrapped(std::string_view text, std::size_t width) {
  std::vector<std::string> lines;
  std::size_t line_width = 0;
  for (const Token& token : tokens_of(text)) {
    const std::size_t blanks = token.blanks.size();
    const std::size_t word = utils::text::char_count(token.word);
    if (lines.empty() || line_width + blanks + word > width) {
      lines.emplace_back(token.word);
      line_width = word;
    } else {
      lines.back().append(token.blanks).append(token.word);
      line_width += blanks + word;
    }
  }
  if (lines.empty()) lines.emplace_back();
  return lines;
}

void append_lines(const std::vector<std::string>& lines, std::size_t width,
                  const std::string& indent, bool first_indented, std::string& out) {
  bool first = true;
  for (const std::string& line : lines) {
    for (const std::string& part : wrapped(line, width)) {
      if (!first || first_indented) out += indent;
      first = false;
      out += part;
      out += '\n';
    }
  }
}

void append_sections(const std::vector<Section>& sections, std::size_t columns, std::string& out) {
  std::size_t width = 0;
  for (const Section& section : sections) {
    for (const Row& row : section.rows)
      width = std::max(width, utils::text::char_count(row.left));
  }
  const bool beside = width + 4 <= columns / 2;
  const std::string indent(beside ? width + 4 : NEXT_LINE_INDENT, ' ');
  const std::size_t text_width = columns > indent.size() ? columns - indent.size() : 1;
  for (const Section& section : sections) {
    out += "\n" + section.title + ":\n";
    for (const Row& row : section.rows) {
      out += "  " + row.left;
      if (beside) {
        out.append(width - utils::text::char_count(row.left) + 2, ' ');
      } else {
        out += '\n';
      }
      append_lines(row.lines, text_width, indent, !beside, out);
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

std::string help_layout(const CommandNode& command, const std::string& path, std::size_t columns) {
  std::string out;
  if (!command.about.empty()) {
    append_lines({command.about}, columns, "", false, out);
    out += '\n';
  }
  append_lines({usage_text(command, path)}, columns > USAGE_INDENT ? columns - USAGE_INDENT : 1,
               std::string(USAGE_INDENT, ' '), false, out);
  append_sections(sections_of(command), columns, out);
  return out;
}

std::string usage_text(const CommandNode& command, const std::string& path) {
  return "Usage: " + path + usage_tail(command);
}

}  // namespace fennowick::cli
