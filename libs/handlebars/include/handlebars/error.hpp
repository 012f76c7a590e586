#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace hbs {

/// Where a problem was found: the template's registered name (empty for an inline
/// template), and a 1-based line and column (0 when no position applies).
struct SourcePosition {
  std::string template_name;
  std::size_t line = 0;
  std::size_t column = 0;
};

/// Base of every error the engine throws; what() is the complete message
/// "<kind> in <template>[ at line L, column C]: <reason>".
class Error : public std::runtime_error {
 public:
  /// Builds the message from its parts.
  Error(std::string_view kind, SourcePosition position, std::string reason);
  /// Returns where the problem was found.
  const SourcePosition& position() const { return position_; }
  /// Returns the reason alone, without template name and position.
  const std::string& reason() const { return reason_; }

 private:
  SourcePosition position_;
  std::string reason_;
};

/// A template text that is not valid Handlebars syntax ("Parse error in ...").
class ParseError : public Error {
 public:
  /// Builds the error for the text at `position`.
  ParseError(SourcePosition position, std::string reason);
};

/// A failure while rendering ("Render error in ..."): unknown template or partial,
/// missing helper, a helper's missing parameter, a helper's own error, nesting too deep.
class RenderError : public Error {
 public:
  /// Builds the error for the tag at `position` (line 0 when there is none).
  RenderError(SourcePosition position, std::string reason);
};

/// Returns "template \"name\"" for a registered template, or "inline template" for an
/// empty name.
std::string describe_template(const std::string& name);

}  // namespace hbs
