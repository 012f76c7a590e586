/*
 * Looks up the notes of an option by its address and finds the tree's NotedFormatter from any App
 * of the tree. Only TakeAll options, that is counts and repeated values, count as repeatable.
 */
#include "cli/parser/arg_notes.hpp"

#include <CLI/App.hpp>

#include "utils/error.hpp"

namespace fennowick::cli {

const ArgNote* NotedFormatter::find(const CLI::Option& option) const {
  auto found = notes_.find(&option);
  return found == notes_.end() ? nullptr : &found->second;
}

bool is_repeatable(const CLI::Option& option) {
  return option.get_multi_option_policy() == CLI::MultiOptionPolicy::TakeAll;
}

NotedFormatter& arg_notes(const CLI::App& app) {
  auto* formatter = dynamic_cast<NotedFormatter*>(app.get_formatter().get());
  // The dynamic_cast fails for a tree whose formatter is not a NotedFormatter, such as CLI11's
  // default.
  if (formatter == nullptr) throw Error("command tree without argument notes");
  return *formatter;
}

}  // namespace fennowick::cli
