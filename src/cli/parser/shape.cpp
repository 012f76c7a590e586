#include "cli/parser/shape.hpp"

#include <algorithm>
#include <optional>
#include <string_view>

#include <CLI/App.hpp>

#include "cli/parser/arg_notes.hpp"
#include "cli/parser/describe.hpp"
#include "utils/text.hpp"

namespace fennowick::cli {
namespace {

bool takes_value(const CLI::Option* option) {
  return option != nullptr && !option->get_positional() && option->get_expected_max() > 0;
}

// Free text may be empty; a path or a value of a list may not.
bool accepts_empty(const CLI::App& context, const CLI::Option& option) {
  const ArgNote* note = arg_notes(context).find(option);
  return note == nullptr || (note->kind == ValueKind::text && note->values.empty());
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

// A word that gives its last option a value after "=": "--env=x", "-d=x", "-fd=", "-f=1".
struct Attached {
  const CLI::Option* option = nullptr;
  std::string typed;  // the option as typed: "--env", "-d"
  std::string head;   // the word up to the "="
  std::string value;
};

std::optional<Attached> attached_value(const CLI::App& context, std::string_view word) {
  const auto equals = word.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  Attached attached{
      nullptr, {}, std::string(word.substr(0, equals)), std::string(word.substr(equals + 1))};
  if (word.starts_with("--")) {
    attached.option = find_option(context, attached.head);
    attached.typed = attached.head;
  } else if (const ShortOptions read = short_options(context, word);
             !read.options.empty() && read.end == equals) {
    attached.option = read.options.back();
    attached.typed = std::string("-") + word[equals - 1];
  }
  if (attached.option == nullptr || attached.option->get_positional()) return std::nullopt;
  return attached;
}

// The option whose value is the word after `word`, when `word` names one without an attached
// value ("--env", "-d", "-fd"); else null.
const CLI::Option* option_awaiting_value(const CLI::App& context, std::string_view word) {
  if (word.starts_with("--")) {
    const CLI::Option* option = find_option(context, std::string(word));
    return takes_value(option) ? option : nullptr;
  }
  const ShortOptions read = short_options(context, word);
  if (read.options.empty() || read.end != word.size()) return nullptr;
  return takes_value(read.options.back()) ? read.options.back() : nullptr;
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

ParseReport missing_value(const CLI::App& context, const CLI::Option& option) {
  return argument_error(context, missing_value_message(context, option));
}

bool all_utf8(const char* const* begin, const char* const* end) {
  return std::all_of(begin, end, [](const char* word) { return utils::text::is_valid_utf8(word); });
}

ParseReport encoding_error(const CLI::App& context) {
  return argument_error(context, "invalid UTF-8 was detected in one or more arguments");
}

}  // namespace

std::variant<Words, ParseReport> shaped_words(const CLI::App& top, int argc,
                                              const char* const* argv) {
  Words words;
  if (argc > 0) words.emplace_back(argv[0]);
  const CLI::App* context = &top;
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    // The report shows the usage of the command the word is read in.
    if (!all_utf8(argv + i, argv + (word == "--" ? argc : i + 1))) return encoding_error(*context);
    if (word == "--") {
      if (i + 1 < argc && !has_positionals(*context)) {
        return argument_error(*context,
                              "unexpected argument '" + std::string(argv[i + 1]) + "' found");
      }
      words.insert(words.end(), argv + i, argv + argc);
      break;
    }
    if (const std::optional<Attached> attached = attached_value(*context, word)) {
      if (!takes_value(attached->option)) {
        return argument_error(*context, flag_value_message(attached->typed));
      }
      if (attached->value.empty() && !accepts_empty(*context, *attached->option)) {
        return missing_value(*context, *attached->option);
      }
      words.push_back(attached->head);
      words.push_back(attached->value);
      continue;
    }
    if (context != &top) {
      if (auto version = version_word(top, *context, word)) {
        return unexpected_argument(*context, *version);
      }
    }
    words.emplace_back(word);
    if (const CLI::Option* option = option_awaiting_value(*context, word)) {
      // The line's end is CLI11's to report.
      if (i + 1 < argc) {
        const std::string_view value = argv[++i];
        if (!utils::text::is_valid_utf8(value)) return encoding_error(*context);
        if (is_option_word(value) || (value.empty() && !accepts_empty(*context, *option))) {
          return missing_value(*context, *option);
        }
        words.emplace_back(value);
      }
    } else if (!is_option_word(word)) {
      if (const CLI::App* sub = named_subcommand(*context, std::string(word))) context = sub;
    }
  }
  return words;
}

}  // namespace fennowick::cli
