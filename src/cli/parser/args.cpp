/*
 * Declares options on CLI11 and records in the tree's NotedFormatter each value option's kind,
 * whether it is a comma list, and its accepted values. Single values and positionals keep the last
 * occurrence, so a repeat survives to duplicate_report after parsing; counts and repeated values
 * keep every occurrence. CLI11 stores comma lists unsplit, and option_values splits them.
 * add_value_list reads the comma_list note when it builds its check, so for a comma list it must
 * be called after add_repeated_value.
 */
#include "cli/parser/args.hpp"

#include <algorithm>
#include <utility>

#include <CLI/App.hpp>

#include "cli/parser/arg_notes.hpp"
#include "cli/parser/describe.hpp"
#include "cli/parser/parse_errors.hpp"
#include "cli/parser/suggest.hpp"
#include "utils/text.hpp"

namespace fennowick::cli {
namespace {

CLI::Option* noted(CLI::App& app, CLI::Option* option, ValueKind kind) {
  arg_notes(app).note(*option).kind = kind;
  return option;
}

// The pieces of `text` between commas, empty ones included.
std::vector<std::string> comma_pieces(const std::string& text) {
  // Starting with one empty piece means n commas always give n + 1 pieces: '' gives [''] and
  // 'a,,b' gives ['a', '', 'b'].
  std::vector<std::string> pieces(1);
  for (char c : text) {
    if (c == ',') {
      pieces.emplace_back();
    } else {
      pieces.back() += c;
    }
  }
  return pieces;
}

std::string joined_names(const std::vector<PossibleValue>& values) {
  return utils::text::join(values, ", ", &PossibleValue::name);
}

}  // namespace

CLI::Option* add_flag(CLI::App& app, const std::string& names, const std::string& help) {
  // With the override disabled, '--force=x' is an ArgumentMismatch, which mismatch_message rewords
  // as a value given to a flag.
  return app.add_flag(names, help)->disable_flag_override();
}

CLI::Option* add_count(CLI::App& app, const std::string& names, const std::string& help) {
  // TakeAll keeps every occurrence, so is_repeatable lets '-v -v' pass duplicate_report.
  return add_flag(app, names, help)->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
}

CLI::Option* add_single_value(CLI::App& app, const std::string& names,
                              const std::string& value_name, const std::string& help,
                              ValueKind kind) {
  // TakeLast lets CLI11 accept a repeat, and duplicate_report then rejects it because the policy
  // is not TakeAll.
  CLI::Option* option = app.add_option(names, help)
                            ->type_name(value_name)
                            ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  return noted(app, option, kind);
}

CLI::Option* add_repeated_value(CLI::App& app, const std::string& names,
                                const std::string& value_name, const std::string& help,
                                ValueKind kind, Split split) {
  CLI::Option* option = app.add_option(names, help)
                            ->type_name(value_name)
                            ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  // Split here rather than by CLI11, which drops empty pieces.
  arg_notes(app).note(*option).comma_list = split == Split::at_commas;
  return noted(app, option, kind);
}

std::vector<std::string> option_values(const CLI::App& app, const CLI::Option& option) {
  const ArgNote* note = arg_notes(app).find(option);
  // Options with no note, or not marked as comma lists, return CLI11's results unchanged. For a
  // comma list, '--targets a,b --targets c' gives a, b, c.
  if (note == nullptr || !note->comma_list) return option.results();
  std::vector<std::string> values;
  for (const std::string& result : option.results()) {
    for (std::string& piece : comma_pieces(result))
      values.push_back(std::move(piece));
  }
  return values;
}

CLI::Option* add_positional(CLI::App& app, const std::string& value_name, const std::string& help,
                            ValueKind kind, Presence presence) {
  CLI::Option* option = app.add_option(value_name, help)
                            ->required(presence == Presence::required)
                            ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  return noted(app, option, kind);
}

void add_value_list(CLI::App& app, CLI::Option& option, std::vector<PossibleValue> values) {
  // The display name and the accepted list are computed once and captured by value. The names list
  // is shared through a pointer by every copy of the validator.
  const std::string display = display_arg(describe_arg(app, option), ArgNames::preferred);
  const std::string accepted = joined_names(values);
  auto names = std::make_shared<std::vector<std::string>>();
  for (const PossibleValue& value : values)
    names->push_back(value.name);
  const bool comma_list = arg_notes(app).note(option).comma_list;
  // Thrown rather than returned: CLI11 would prefix its own wording.
  option.check(CLI::Validator(
      [names, display, accepted, comma_list](std::string& input) -> std::string {
        // Each piece must match a name exactly. The first that does not throws ArgumentError, with
        // a tip when closest_match finds a near name. Returning an empty string tells CLI11 the
        // value passed.
        for (const std::string& piece :
             comma_list ? comma_pieces(input) : std::vector<std::string>{input}) {
          if (std::find(names->begin(), names->end(), piece) == names->end()) {
            const auto similar = closest_match(piece, *names);
            throw ArgumentError("invalid value '" + piece + "' for '" + display +
                                    "'\n  [possible values: " + accepted + "]",
                                similar ? "a similar value exists: '" + *similar + "'" : "");
          }
        }
        return {};
      },
      ""));
  // Stored after the check is built, so help and completion can list the values.
  arg_notes(app).note(option).values = std::move(values);
}

void add_version_flag(CLI::App& top, const std::string& version) {
  // trigger_on_parse runs the callback as the flag is seen, while the top command's selected
  // subcommands are still those named so far. '-V' before any command word returns the version.
  // After one, as in 'deploy -V' falling through to the top, it throws UnexpectedArgument.
  const CLI::App* root = &top;
  top.set_version_flag(
         "-V,--version",
         [root, version]() -> std::string {
           if (!root->get_subcommands().empty()) throw UnexpectedArgument("--version");
           return version;
         },
         "Print version")
      ->trigger_on_parse()
      ->disable_flag_override();
}

}  // namespace fennowick::cli
