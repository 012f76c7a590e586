// What a command tree knows about its arguments beyond CLI11's own record:
// the value list of an argument and whether its value is a path. The notes
// live in the formatter, the one object every App of a tree shares.
#pragma once

// The forward header of CLI11's formatter needs <functional> first.
#include <functional>
#include <unordered_map>
#include <vector>

#include <CLI/FormatterFwd.hpp>

#include "cli/parser/parser_fwd.hpp"
#include "cli/parser/tree.hpp"

namespace fennowick::cli {

/// The notes on one argument.
struct ArgNote {
  std::vector<PossibleValue> values;  ///< empty: any value is accepted
  ValueKind kind = ValueKind::text;
  bool comma_list = false;  ///< each value is split at every comma
};

/// A CLI11 formatter that also carries the notes of the tree's arguments.
/// Install it on the top command before adding subcommands, so that every
/// subcommand shares it.
class NotedFormatter : public CLI::FormatterBase {
 public:
  /// The note of `option`, created empty on first use.
  ArgNote& note(const CLI::Option& option) { return notes_[&option]; }

  /// The note of `option`, or null when it has none.
  const ArgNote* find(const CLI::Option& option) const;

 private:
  std::unordered_map<const CLI::Option*, ArgNote> notes_;
};

/// Whether `option` may occur more than once (counts and repeated values).
bool is_repeatable(const CLI::Option& option);

/// The notes of the tree `app` belongs to; throws `Error` when the tree has
/// no `NotedFormatter`.
NotedFormatter& arg_notes(const CLI::App& app);

}  // namespace fennowick::cli
