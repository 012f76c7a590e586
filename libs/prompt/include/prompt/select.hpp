#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <prompt/error.hpp>
#include <prompt/item.hpp>

namespace prompt {

/// Asks for one of the items: the cursor starts on the item whose value is `initial`, else on
/// the first; arrows or j/k move, Home and End go to the first and last item, PgUp and PgDn a
/// page of rows, Enter returns the value under the cursor. A list taller than
/// the terminal scrolls in a window. Without cursor movement (TERM=dumb) the items are numbered
/// and a typed number chooses (an empty line: the initial item). Throws Aborted on Esc or
/// Ctrl-C, Error when there are no items or stdin is not a terminal.
std::string select(std::string_view message, const std::vector<Item>& items,
                   std::optional<std::string> initial = {});

}  // namespace prompt
