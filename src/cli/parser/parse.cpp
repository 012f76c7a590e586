#include "cli/parser/parse.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <CLI/App.hpp>

#include "cli/parser/describe.hpp"
#include "cli/parser/help.hpp"

namespace fennowick::cli {
namespace {

using utils::logs::Stream;

const CLI::App* named_subcommand(const CLI::App& app, const std::string& name) {
  for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; })) {
    if (sub->get_name() == name) return sub;
  }
  return nullptr;
}

// The `help [COMMAND]...` command: the help of the named command.
std::optional<ParseReport> help_command_report(const CLI::App& top) {
  const CLI::App& selected = selected_command(top);
  if (selected.get_name() != HELP_COMMAND || selected.get_parent() == nullptr) return std::nullopt;
  const CLI::App* target = selected.get_parent();
  for (const std::string& word : selected.get_option("COMMAND")->results()) {
    const CLI::App* next = named_subcommand(*target, word);
    if (next == nullptr) return unrecognized_subcommand(*target, word);
    target = next;
  }
  return ParseReport{0, Stream::out, help_page(*target)};
}

bool takes_value(const CLI::Option* option) {
  return option != nullptr && !option->get_positional() && option->get_expected_max() > 0;
}

// The short options that the word `word` ("-fq", "-fd", "-q=x") names, read letter by letter
// up to the first that takes a value (the rest of the word is its value) or names none; `end`
// is where the reading stopped. Empty for a word that is not a short-option word.
struct ShortOptions {
  std::vector<const CLI::Option*> options;
  std::size_t end = 1;
};

ShortOptions short_options(const CLI::App& context, std::string_view word) {
  ShortOptions read;
  if (word.size() < 2 || word[0] != '-' || word[1] == '-') return read;
  for (; read.end < word.size(); ++read.end) {
    const CLI::Option* option = find_option(context, std::string("-") + word[read.end]);
    if (option == nullptr) break;
    read.options.push_back(option);
    if (takes_value(option)) {
      ++read.end;
      break;
    }
  }
  return read;
}

// The option whose value would be the word after `word`, when `word` names
// one without an attached value ("--env", "-d", "-fd"); else null.
const CLI::Option* option_awaiting_value(const CLI::App& context, std::string_view word) {
  if (word.starts_with("--")) {
    if (word.find('=') != std::string_view::npos) return nullptr;
    const CLI::Option* option = find_option(context, std::string(word));
    return takes_value(option) ? option : nullptr;
  }
  const ShortOptions read = short_options(context, word);
  if (read.options.empty() || read.end != word.size()) return nullptr;
  return takes_value(read.options.back()) ? read.options.back() : nullptr;
}

// The flag that `word` gives a value ("--ci=true", "--json=", "-q=true"); else null. CLI11
// takes a value equal to the flag's own, but a flag takes none.
const CLI::Option* flag_with_value(const CLI::App& context, std::string_view word) {
  const auto equals = word.find('=');
  if (equals == std::string_view::npos) return nullptr;
  const CLI::Option* option = nullptr;
  if (word.starts_with("--")) {
    option = find_option(context, std::string(word.substr(0, equals)));
  } else if (const ShortOptions read = short_options(context, word);
             !read.options.empty() && read.end == equals) {
    option = read.options.back();
  }
  if (option == nullptr || option->get_positional() || takes_value(option)) return nullptr;
  return option;
}

// The version flag in `word` as typed ("--version", or "-V" among short flags), else
// empty. CLI11 hands the top command's flags down to every command, where it has no place.
std::optional<std::string> version_word(const CLI::App& top, const CLI::App& context,
                                        std::string_view word) {
  const CLI::Option* version = top.get_option_no_throw("--version");
  if (word == "--version") return std::string(word);
  for (const CLI::Option* option : short_options(context, word).options) {
    if (option == version) return std::string("-V");
  }
  return std::nullopt;
}

bool is_option_word(std::string_view word) {
  return word.size() > 1 && word[0] == '-';
}

bool has_positionals(const CLI::App& app) {
  const auto positionals =
      app.get_options([](const CLI::Option* option) { return option->get_positional(); });
  return !positionals.empty();
}

// What CLI11 gets wrong about the shape of a command line: it takes the word
// after an option as the option's value even when that word is an option
// itself (a value that begins with '-' is given attached: "--description=-x"),
// it drops the words after "--" where no positional can take them, it takes
// "--flag=true", and it names `-V` after a command by its long name.
std::optional<ParseReport> shape_report(const CLI::App& top, int argc, const char* const* argv) {
  const CLI::App* context = &top;
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    if (word == "--") {
      if (i + 1 < argc && !has_positionals(*context)) {
        return argument_error(*context,
                              "unexpected argument '" + std::string(argv[i + 1]) + "' found");
      }
      return std::nullopt;
    }
    if (const CLI::Option* flag = flag_with_value(*context, word)) {
      return argument_error(*context, flag_value_message(*context, *flag));
    }
    if (context != &top) {
      if (auto version = version_word(top, *context, word)) {
        return unexpected_argument(*context, *version);
      }
    }
    if (const CLI::Option* option = option_awaiting_value(*context, word)) {
      if (i + 1 < argc && is_option_word(argv[i + 1])) {
        return argument_error(*context, missing_value_message(*context, *option));
      }
      ++i;
    } else if (!is_option_word(word)) {
      if (const CLI::App* sub = named_subcommand(*context, std::string(word))) context = sub;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<ParseReport> parse_arguments(CLI::App& top, int argc, const char* const* argv) {
  if (auto shape = shape_report(top, argc, argv)) return shape;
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
  if (auto early = early_report(top)) return early;
  return help_command_report(top);
}

}  // namespace fennowick::cli
