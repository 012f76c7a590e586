#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "ast.hpp"

namespace hbs::detail {

/// Deepest nesting of blocks and subexpressions a template may have.
inline constexpr std::size_t kMaxNesting = 100;

/// Returns the syntax tree of `text` before whitespace control; throws ParseError naming
/// `name` (empty: inline) with line and column.
std::unique_ptr<Program> parse(std::string_view text, const std::string& name);

}  // namespace hbs::detail
