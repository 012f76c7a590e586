#pragma once

#include <string>
#include <string_view>

#include <handlebars/helper.hpp>

namespace hbs::detail {

/// Appends `text` to `out` with & < > " ' ` = replaced by their HTML entities.
void append_escaped(std::string& out, std::string_view text);

/// Appends the text form of `value`: strings as they are, null as nothing, booleans as
/// true/false, numbers as JSON writes them, arrays as "[a, b]", objects as "[object]".
void append_text(std::string& out, const Json& value);

/// Returns whether `value` counts as true: not false, null, 0, "", [] or {}.
bool is_truthy(const Json& value);

}  // namespace hbs::detail
