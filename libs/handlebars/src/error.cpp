/*
 * Formats exception messages as "<kind> in <template>[ at line L, column C]: <reason>". Error
 * keeps the position and the bare reason apart from the formatted what(), and ParseError and
 * RenderError only fix the kind.
 */
#include "handlebars/error.hpp"

namespace hbs {
namespace {

std::string message(std::string_view kind, const SourcePosition& position,
                    const std::string& reason) {
  std::string text = std::string(kind) + " in " + describe_template(position.template_name);
  if (position.line > 0)
    text +=
        " at line " + std::to_string(position.line) + ", column " + std::to_string(position.column);
  return text + ": " + reason;
}

}  // namespace

std::string describe_template(const std::string& name) {
  // An empty name is reported as "inline template".
  return name.empty() ? "inline template" : "template \"" + name + "\"";
}

Error::Error(std::string_view kind, SourcePosition position, std::string reason)
    : std::runtime_error(message(kind, position, reason)),
      position_(std::move(position)),
      reason_(std::move(reason)) {}

ParseError::ParseError(SourcePosition position, std::string reason)
    : Error("Parse error", std::move(position), std::move(reason)) {}

RenderError::RenderError(SourcePosition position, std::string reason)
    : Error("Render error", std::move(position), std::move(reason)) {}

}  // namespace hbs
