/*
 * Renders one argument for help and reports using only the fields of its ArgNode.
 */
#include "cli/parser/tree.hpp"

namespace fennowick::cli {

std::string display_arg(const ArgNode& arg, ArgNames names) {
  if (arg.positional) {
    std::string text = arg.required ? "<" + arg.value_name + ">" : "[" + arg.value_name + "]";
    return arg.repeatable ? text + "..." : text;
  }
  std::string text;
  // A short name is written under `all`, or under `preferred` when there is no long name. For
  // short "f" and long "force", that gives "--force" (preferred) or "-f, --force" (all).
  if (!arg.short_name.empty() && (names == ArgNames::all || arg.long_name.empty())) {
    text = "-" + arg.short_name;
  }
  if (!arg.long_name.empty()) {
    if (!text.empty()) text += ", ";
    text += "--" + arg.long_name;
  }
  if (arg.takes_value()) text += " <" + arg.value_name + ">";
  return text;
}

}  // namespace fennowick::cli
