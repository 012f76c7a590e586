#pragma once

#include "ast.hpp"

namespace hbs::detail {

/// Applies `~` stripping and the standalone-line rules (a line holding only a block tag,
/// `{{else}}`, a comment or a partial loses its indentation and line break) to a
/// template's root program; records the indentation of standalone partials.
void control_whitespace(Program& root);

}  // namespace hbs::detail
